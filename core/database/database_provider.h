#pragma once
// The container entry of the run's one AppDatabase, closed when the container is disposed.
#include "core/database/app_database.h"
#include "core/di/provider.h"

namespace verdane {

extern const Provider<AppDatabase> databaseProvider;

}  // namespace verdane
