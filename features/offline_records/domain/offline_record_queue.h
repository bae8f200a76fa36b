#pragma once
// The signed-in account's offline queue as the features that queue records of
// their own (practice entries) or lay queued records over what they show see
// it; the queue store implements it and the offline providers hand it over.
#include "core/json/json.h"
#include "features/offline_records/domain/offline_entity_type.h"
#include "features/offline_records/domain/offline_operation.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace verdane {

struct OfflineDraftOptions {
    QStringList attachments;
    QStringList dependencyIds;
    // The edit is refused unless the stored payload text is exactly this.
    std::optional<QString> expectedPayloadJson;
    // The edit is refused when the draft is gone.
    bool requireExisting = false;
    // The user edits a record the service refused for good (BLOCKED): its
    // earlier send no longer counts, so the edited record is queued anew.
    bool reviseRefused = false;
};

class OfflineRecordQueue {
public:
    virtual ~OfflineRecordQueue() = default;

    virtual const QString& userId() const = 0;
    // All operations of the user by creation time, then id: the queue order.
    virtual QCoro::Task<std::vector<OfflineOperation>> list() = 0;
    virtual QCoro::Task<std::optional<OfflineOperation>> get(QString operationId) = 0;
    // Queues the record as a draft, or edits the draft of that record id.
    virtual QCoro::Task<> saveDraft(Json payload, Json projection, QString recordId, OfflineEntityType type,
                                    OfflineDraftOptions options = {}) = 0;
};

}  // namespace verdane
