#pragma once
// Writes the goals of a sync receipt into the account's goal cache. Kept in a
// file of its own: the goal entities and the database's goal table both
// declare `GoalStatus`, so this file never includes the database headers (and
// is compiled outside the library's unity batches).
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace verdane {

class StorageService;

// Caches each element of `goals` (a list) one by one.
QCoro::Task<> cacheConfirmedGoals(std::shared_ptr<StorageService> storage, QString userId, Json goals);

}  // namespace verdane
