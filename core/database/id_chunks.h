#pragma once
// Ids for "IN (...)" statements, in chunks well below SQLite's limit on bound parameters.
#include "core/database/sql_value.h"

#include <QStringList>

#include <vector>

namespace verdane {

// The ids in chunks of at most 500, repeats dropped, order kept.
std::vector<SqlArgs> idChunks(const QStringList& ids);

}  // namespace verdane
