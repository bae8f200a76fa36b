/*
 * Checks a request's target, headers and declared length, then builds the header text and the
 * timeouts in milliseconds. Rejected input throws a WindowsHttpError with code -1002 whose stage
 * names the failed check. outgoingHeaders makes the lower-cased, checked list the other header
 * functions rely on: they compare names exactly, and headerLines writes values as they are.
 */
#include "core/network/windows_http/windows_http_request_checks.h"

#include "core/network/http/header_names.h"
#include "core/network/windows_http/windows_http_error.h"

#include <algorithm>
#include <string_view>

namespace verdane {

namespace {

WindowsHttpError invalid(const char* stage) { return WindowsHttpError(-1002, QString::fromLatin1(stage)); }

bool hasLineBreakOrNul(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\0'; });
}

// Character checks instead of expressions: every request passes them.
template <typename Accepted>
bool nonEmptyAndAll(QStringView text, Accepted accepted) {
    // all_of is true for empty text, so emptiness needs its own test; without it an empty method
    // or length would pass.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [&](QChar c) { return accepted(c.unicode()); });
}

bool isUpperLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A character of a lower-cased header name: an HTTP token character.
bool isNameCharacter(char16_t c) {
    constexpr std::u16string_view punctuation = u"!#$%&'*+.^_`|~-";
    return (c >= u'a' && c <= u'z') || isDigit(c) || punctuation.find(c) != std::u16string_view::npos;
}

}  // namespace

void checkTarget(const QUrl& uri, const QString& method) {
    if (!uri.isValid() || uri.scheme() != QLatin1String("https") || uri.host().isEmpty() || !uri.userInfo().isEmpty() ||
        uri.hasFragment() || !nonEmptyAndAll(method, isUpperLetter)) {
        throw invalid("configuration");
    }
}

OutgoingHeaders outgoingHeaders(const HttpHeaders& headers) {
    OutgoingHeaders outgoing;
    outgoing.reserve(headers.entries().size());
    for (const HttpHeaders::Entry& entry : headers.entries()) {
        // A null value leaves the header out before its name is checked, so even a refused name
        // passes when it has no value.
        if (entry.value.isNull()) {
            continue;
        }
        const QString name = lowerHeaderName(entry.name);
        const QStringList texts = headerValueTexts(entry.value);
        // A line break inside a value would start another header line in the text headerLines
        // builds. The three names are refused whatever their value.
        if (!nonEmptyAndAll(name, isNameCharacter) || std::any_of(texts.begin(), texts.end(), hasLineBreakOrNul) ||
            name == QLatin1String("host") || name == QLatin1String("transfer-encoding") ||
            name == QLatin1String("proxy-authorization")) {
            throw invalid("headers");
        }
        outgoing.append({name, texts});
    }
    return outgoing;
}

std::optional<qint64> declaredLength(const OutgoingHeaders& headers) {
    for (const auto& [name, values] : headers) {
        if (name != QLatin1String("content-length")) {
            continue;
        }
        // Two values are refused even when equal. The digit test comes first because toLongLong
        // would also take a sign, as in "-1".
        if (values.size() != 1 || !nonEmptyAndAll(values.first(), isDigit)) {
            throw invalid("length");
        }
        bool ok = false;
        const qint64 length = values.first().toLongLong(&ok);
        // With only digits left, this catches overflow: 9223372036854775808 is one more than
        // qint64 holds.
        if (!ok) {
            throw invalid("length");
        }
        return length;
    }
    return std::nullopt;
}

void setOutgoingHeader(OutgoingHeaders& headers, const QString& name, QStringList values) {
    for (auto& header : headers) {
        if (header.first == name) {
            header.second = std::move(values);
            return;
        }
    }
    headers.append({name, std::move(values)});
}

void removeOutgoingHeader(OutgoingHeaders& headers, const QString& name) {
    headers.removeIf([&](const auto& header) { return header.first == name; });
}

QString headerLines(const OutgoingHeaders& headers) {
    constexpr QStringView separator = u": ";
    constexpr QStringView lineEnd = u"\r\n";
    // This sum must match the put calls below exactly, since the buffer starts uninitialized and
    // put checks no bounds. Each value gets its own line: "accept" with "a" and "bc" needs 6+2+1+2
    // = 11 and 6+2+2+2 = 12, so 23 characters.
    qsizetype size = 0;
    for (const auto& [name, values] : headers) {
        for (const QString& value : values) {
            size += name.size() + separator.size() + value.size() + lineEnd.size();
        }
    }
    // Every request passes here: one allocation for all the lines, each part copied straight into it.
    QString lines(size, Qt::Uninitialized);
    QChar* out = lines.data();
    const auto put = [&out](QStringView part) { out = std::copy(part.begin(), part.end(), out); };
    for (const auto& [name, values] : headers) {
        for (const QString& value : values) {
            put(name);
            put(separator);
            put(value);
            put(lineEnd);
        }
    }
    return lines;
}

int receiveTimeoutMs(const std::optional<HttpTimeout>& timeout, int defaultMs) {
    // An explicit zero stays 0 here, whereas timeoutMs would replace it with the default.
    if (timeout && timeout->count() == 0) {
        return 0;
    }
    return timeoutMs(timeout, defaultMs);
}

int timeoutMs(const std::optional<HttpTimeout>& timeout, int defaultMs) {
    if (!timeout || timeout->count() == 0) {
        return defaultMs;
    }
    const qint64 ms = timeout->count() / 1000;
    // The lower bound keeps a short timeout from becoming 0: a count of 500 divides to 0 and is
    // raised to 1, while 2500000 gives 2500. Values above 600000 are cut to it; defaultMs is
    // returned unclamped.
    return int(std::clamp<qint64>(ms, 1, 600000));
}

}  // namespace verdane
