/*
 * Keeps request headers in a list searched from the front, ignoring case in names. The constructor
 * and merge both go through set, which replaces a match instead of adding a second one, so a name
 * occurs at most once. Values that are not plain text are read through headerValueTexts, which
 * turns them into a list of texts.
 */
#include "core/network/http/http_headers.h"

#include "core/network/http/header_names.h"

namespace verdane {

HttpHeaders::HttpHeaders(std::initializer_list<std::pair<QString, QVariant>> entries) {
    for (const auto& [name, value] : entries) {
        set(name, value);
    }
}

qsizetype HttpHeaders::indexOf(const QString& name) const {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (sameHeaderName(entries_[i].name, name)) {
            return i;
        }
    }
    return -1;
}

void HttpHeaders::set(const QString& name, QVariant value) {
    const qsizetype index = indexOf(name);
    if (index < 0) {
        entries_.append({name, std::move(value)});
    } else {
        // The position stays but the new spelling is taken: setting "accept" over "Accept" leaves
        // "accept".
        entries_[index] = {name, std::move(value)};
    }
}

void HttpHeaders::remove(const QString& name) {
    entries_.removeIf([&](const Entry& entry) { return sameHeaderName(entry.name, name); });
}

bool HttpHeaders::contains(const QString& name) const { return indexOf(name) >= 0; }

QVariant HttpHeaders::value(const QString& name) const {
    const qsizetype index = indexOf(name);
    return index < 0 ? QVariant() : entries_[index].value;
}

std::optional<QString> HttpHeaders::text(const QString& name) const {
    const qsizetype index = indexOf(name);
    // Null is caught here because headerValueTexts would make one empty text of it.
    if (index < 0 || entries_[index].value.isNull()) {
        return std::nullopt;
    }
    const QVariant& found = entries_[index].value;
    // A text is its own first text: no list is made for it.
    if (found.typeId() == QMetaType::QString) {
        return found.toString();
    }
    const QStringList texts = headerValueTexts(found);
    if (texts.isEmpty()) {
        return std::nullopt;
    }
    return texts.first();
}

void HttpHeaders::merge(const HttpHeaders& other) {
    // A null in the other set replaces a value too, so that header is then not sent.
    for (const Entry& entry : other.entries_) {
        set(entry.name, entry.value);
    }
}

QStringList headerValueTexts(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList();
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList texts;
        for (const QVariant& element : value.toList()) {
            // A null element becomes an empty text and is not skipped.
            texts.append(element.toString());
        }
        return texts;
    }
    return {value.toString()};
}

}  // namespace verdane
