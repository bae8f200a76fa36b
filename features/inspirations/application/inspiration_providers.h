#pragma once
// The container entries of the inspirations: the repository of the signed-in
// account on the current server, and the two counters through which other
// parts ask the open list to reload or to show its filter dialog.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"

namespace verdane {

class InspirationRepository;

// Built anew for every user, HTTP client, database and agent client; null for a guest.
extern const Provider<InspirationRepository> inspirationRepositoryProvider;
// Raising it by one asks the open inspirations list to reload.
extern const Provider<StateController<int>> inspirationRefreshProvider;
// Raising it by one asks the open inspirations list to show its filter dialog.
extern const Provider<StateController<int>> inspirationSearchRequestProvider;

void raiseInspirationCounter(ProviderContainer& container, const Provider<StateController<int>>& counter);

}  // namespace verdane
