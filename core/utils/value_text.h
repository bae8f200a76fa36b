#pragma once
// Texts of values for the records' toString(): "null" for what is absent,
// lists as "[a, b]" and records as "Name(field: value, ...)".
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace verdane {

QString optionalValueText(const std::optional<QString>& text);
QString timeValueText(const QDateTime& time);
QString optionalTimeValueText(const std::optional<QDateTime>& time);
QString optionalNumberValueText(const std::optional<qint64>& number);
QString listValueText(const QStringList& values);
QString numberListValueText(const QList<qint64>& values);
QString recordValueText(const char* className, const QList<std::pair<const char*, QString>>& fields);

}  // namespace verdane
