#include "core/network/http/header_names.h"

namespace verdane {

namespace {

constexpr char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

}  // namespace

// Case folding maps each UTF-16 unit or code point to one of the same length,
// so texts of different lengths never compare equal.
bool sameHeaderName(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if ((x | y) >= 0x80) {
            return a.compare(b, Qt::CaseInsensitive) == 0;
        }
        if (asciiLower(x) != asciiLower(y)) {
            return false;
        }
    }
    return true;
}

QString lowerHeaderName(QStringView name) {
    QString lower(name.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(lower.data());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80) {
            return name.toString().toLower();
        }
        out[i] = asciiLower(c);
    }
    return lower;
}

}  // namespace verdane
