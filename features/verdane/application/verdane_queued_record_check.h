#pragma once
// Whether an operation of the offline queue owns the record with this id (a
// queued creation, or a queued practice entry that lists it). The offline
// records feature, which sits above this one, overrides the entry when the
// app builds its container; by default nothing is queued.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace verdane {

using VerdaneQueuedRecordCheck = std::function<QCoro::Task<bool>(QString recordId)>;
extern const Provider<VerdaneQueuedRecordCheck> verdaneQueuedRecordCheckProvider;

}  // namespace verdane
