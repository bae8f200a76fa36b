#pragma once
// Which queued operation owns a record id, directly or inside a queued
// practice entry, for features that count or mark records not yet sent; the
// offline drafts answer it from the queue.
#include "features/offline_records/domain/offline_operation.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace verdane {

class OfflineRecordOwners {
public:
    virtual ~OfflineRecordOwners() = default;

    // The queued operation that holds the record, or none (a server record).
    virtual QCoro::Task<std::optional<OfflineOperation>> ownerOf(QString recordId) = 0;
};

}  // namespace verdane
