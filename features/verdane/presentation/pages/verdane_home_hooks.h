#pragma once
// What the home page takes from the offline records feature, which sits above
// this one: the banner over the list, whether a record still waits in the
// offline queue, and the queue's page. Each defaults to nothing; the offline
// feature overrides them when the app builds its container.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

namespace verdane {

class ProviderContainer;

// Builds the banner shown above the home list; an empty function shows none.
using VerdaneHomeBannerBuilder = std::function<QWidget*(ProviderContainer&)>;
extern const Provider<VerdaneHomeBannerBuilder> verdaneHomeBannerProvider;

// Whether an operation of the offline queue owns the record with this id (a
// queued creation, or a queued practice entry that lists it). By default
// nothing is queued.
using VerdaneQueuedRecordCheck = std::function<QCoro::Task<bool>(QString recordId)>;
extern const Provider<VerdaneQueuedRecordCheck> verdaneQueuedRecordCheckProvider;

// Builds the page of the records that wait to be synchronised; an empty
// function offers no such page.
using VerdaneOfflineQueuePageBuilder = std::function<QWidget*(ProviderContainer&)>;
extern const Provider<VerdaneOfflineQueuePageBuilder> verdaneOfflineQueuePageProvider;

}  // namespace verdane
