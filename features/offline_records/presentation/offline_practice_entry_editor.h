#pragma once
// How the queue page edits a queued practice entry: the practice feature's
// composer, opened on the operation (a never-sent entry, or one the service
// refused after it was sent, which the composer queues anew). It completes
// when the composer closed. Empty by default: practice entries stay read-only.
#include "core/di/provider.h"
#include "features/offline_records/domain/offline_operation.h"

#include <QCoroTask>

#include <functional>

class QWidget;

namespace verdane {

using OfflinePracticeEntryEditor =
    std::function<QCoro::Task<>(QWidget* context, ProviderContainer& container, OfflineOperation operation)>;
extern const Provider<OfflinePracticeEntryEditor> offlinePracticeEntryEditorProvider;

}  // namespace verdane
