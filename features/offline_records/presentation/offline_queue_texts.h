#pragma once
// What the queue page and its banner say about queued records, as source texts
// that the views pass through featureText.
#include "features/offline_records/domain/offline_operation.h"

#include <QString>

#include <vector>

namespace verdane {

// Where one record stands at `nowMs`.
QString offlineQueueStatusText(const OfflineOperation& operation, qint64 nowMs);
// The projection's title, content or note; "练习记录" without any.
QString offlineQueueRecordTitle(const OfflineOperation& operation);
// Some record is refused (BLOCKED) or past its first-upload limit.
bool offlineQueueNeedsAttention(const std::vector<OfflineOperation>& operations, qint64 nowMs);
// Refused for good after it was sent: it can never be delivered as it is.
bool offlineQueueRefusedAfterSending(const OfflineOperation& operation);
// The payload as the backup copy: JSON indented by two spaces.
QString offlineQueueBackupText(const OfflineOperation& operation);

}  // namespace verdane
