/*
 * Builds the text forms of single values, lists and records, the richer functions handing their
 * converted parts to the simpler ones or joining them.
 */
#include "core/utils/value_text.h"

namespace verdane {

QString optionalValueText(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }

// Milliseconds are written even when zero; an invalid time gives an empty text, not "null".
QString timeValueText(const QDateTime& time) { return time.toString(Qt::ISODateWithMs); }

QString optionalTimeValueText(const std::optional<QDateTime>& time) {
    return time ? timeValueText(*time) : QStringLiteral("null");
}

QString optionalNumberValueText(const std::optional<qint64>& number) {
    return number ? QString::number(*number) : QStringLiteral("null");
}

QString listValueText(const QStringList& values) { return u'[' + values.join(QStringLiteral(", ")) + u']'; }

QString numberListValueText(const QList<qint64>& values) {
    QStringList texts;
    texts.reserve(values.size());
    for (const qint64 value : values) {
        texts.append(QString::number(value));
    }
    return listValueText(texts);
}

// "Goal" with id "7" and tags "[a, b]" gives "Goal(id: 7, tags: [a, b])". Values go in unquoted,
// so a comma inside one looks like a separator.
QString recordValueText(const char* className, const QList<std::pair<const char*, QString>>& fields) {
    QStringList parts;
    parts.reserve(fields.size());
    for (const auto& [name, value] : fields) {
        parts.append(QString::fromLatin1(name) + QStringLiteral(": ") + value);
    }
    return QString::fromLatin1(className) + u'(' + parts.join(QStringLiteral(", ")) + u')';
}

}  // namespace verdane
