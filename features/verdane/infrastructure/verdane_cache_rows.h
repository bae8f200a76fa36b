#pragma once
// Conversions between the cache's rows and the domain values, shared by the
// action and commitment stores.
#include "features/verdane/domain/entities/verdane_entities.h"

#include "core/database/sql_value.h"
#include "core/database/tables/action_tables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace verdane::domain::cache {

// "?, ?, ?" for `count` parameters.
QString placeholders(std::size_t count);

// An instant of epoch milliseconds in local time; throws for a count out of range.
QDateTime instantOfMillis(qint64 millis);
std::optional<QDateTime> optionalInstant(const OptInt& millis, const OptTime& fallback);

// Every column of a commitment row, NULLs included, owned by `userId`.
CommitmentsTableCompanion commitmentColumns(const CommitmentEntity& commitment, const QString& userId,
                                            std::optional<QString> ownedActionId);
CommitmentEntity commitmentFromRow(const verdane::CommitmentEntity& row);

// A LIKE pattern matching `keyword` literally anywhere, for "... LIKE ? ESCAPE '\'".
QString containsPattern(const QString& keyword);

}  // namespace verdane::domain::cache
