#pragma once
// One queued write of a record made on this device, as the offline queue
// stores it: the request body sent to the service unchanged, the record as the
// app shows it meanwhile, and where its delivery stands.
#include "core/diagnostics/network_diagnostic.h"
#include "core/json/json.h"
#include "features/offline_records/domain/offline_entity_type.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

enum class OfflineOperationState {
    // Waiting to be sent; never sent.
    queued,
    // Handed to the sync engine or sent; the service's result is still open.
    frozen,
    // Refused by the service, or part of a refused batch; waits for the user.
    blocked,
};

// "QUEUED", "FROZEN", "BLOCKED".
QString storedName(OfflineOperationState state);
// The state stored as `text`; any other text raises StateError "Unknown offline operation state".
OfflineOperationState parseOfflineOperationState(const QString& text);

// Seven days: a record never sent that is older than this is shown as expired.
inline constexpr qint64 offlineOperationExpiryMs = 604800000;

struct OfflineOperation {
    QString operationId;  // always the record id
    OfflineEntityType entityType = OfflineEntityType::action;
    QString recordId;
    QString payloadJson;
    QString projectionJson;
    OfflineOperationState state = OfflineOperationState::queued;
    qint64 createdAtMs = 0;               // the record's real creation time
    qint64 updatedAtMs = 0;               // the last local change of the row
    std::optional<qint64> attemptedAtMs;  // the first send; none while never sent
    std::optional<qint64> retryAtMs;
    std::optional<QString> errorMessage;
    std::optional<NetworkDiagnostic> diagnostic;
    QStringList dependencyIds;
    QStringList attachments;  // local image paths still to upload

    // A fresh copy of the payload object.
    Json payload() const;
    Json projection() const;
    // Never sent and not frozen: the user may still change or discard it.
    bool canEdit() const { return !attemptedAtMs && state != OfflineOperationState::frozen; }
    bool isExpiredAt(qint64 nowMs) const { return !attemptedAtMs && nowMs - createdAtMs > offlineOperationExpiryMs; }
};

}  // namespace verdane
