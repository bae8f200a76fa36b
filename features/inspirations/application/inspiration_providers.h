#pragma once
// The container entries of the inspirations: the store of the signed-in
// account on the current server with its reads, drafts, simple writes and
// analyses, and the two counters through which other parts ask the open list
// to reload or to show its filter dialog.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"

namespace verdane {

class InspirationAnalysis;
class InspirationDrafts;
class InspirationReads;
class InspirationSimpleWrites;
class InspirationStore;

// Built anew for every user, HTTP client and database; null for a guest. The others share it and are null with it.
extern const Provider<InspirationStore> inspirationStoreProvider;
extern const Provider<InspirationReads> inspirationReadsProvider;
extern const Provider<InspirationDrafts> inspirationDraftsProvider;
extern const Provider<InspirationSimpleWrites> inspirationSimpleWritesProvider;
// Also built anew for every agent client.
extern const Provider<InspirationAnalysis> inspirationAnalysisProvider;
// Raising it by one asks the open inspirations list to reload.
extern const Provider<StateController<int>> inspirationRefreshProvider;
// Raising it by one asks the open inspirations list to show its filter dialog.
extern const Provider<StateController<int>> inspirationSearchRequestProvider;

void raiseInspirationCounter(ProviderContainer& container, const Provider<StateController<int>>& counter);

}  // namespace verdane
