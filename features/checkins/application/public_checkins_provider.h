#pragma once
// The check-in objects the public check-ins page filters (it keeps the
// "GLOBAL" ones). By default the programme's list read live; the courses
// feature gives its own list of the courses view in its place.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/json/json.h"

#include <QList>

namespace verdane {

using PublicCheckinsRead = StateNotifier<AsyncValue<QList<Json>>>;
extern const Provider<PublicCheckinsRead> publicCheckinsSourceProvider;

}  // namespace verdane
