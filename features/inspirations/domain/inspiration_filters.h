#pragma once
// What narrows the inspirations list: a keyword, tags the records must all
// carry and a range of whole local days. The service applies it to its
// records; `matchesDraft` applies the same rules to a draft on this device.
#include "core/json/json.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

struct InspirationFilters {
    QString keyword;
    QSet<QString> tagIds;
    std::optional<QDate> start;
    std::optional<QDate> end;

    // Local midnight at the start of the first day (epoch ms).
    std::optional<qint64> from() const;
    // Local midnight at the start of the day after the last day: exclusive.
    std::optional<qint64> until() const;
    bool isActive() const;
    QString trimmedKeyword() const { return keyword.trimmed(); }
    QStringList sortedTagIds() const;
    bool matchesDraft(const Json& draft) const;
};

}  // namespace verdane
