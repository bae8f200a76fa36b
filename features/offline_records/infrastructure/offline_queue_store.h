#pragma once
// The queue of records written on this device and not yet confirmed by the
// service, one row per record in `offline_operations`, and the only writer of
// it. It keeps the rules that make a replay safe: a record that may already
// have reached the service is never changed or deleted here, its creation time
// never changes, and a record another queued record refers to stays.
//
// Every write but `retry` is one database transaction, together with the
// diagnostics documents ("offline_sync.diagnostics.v1") and the image clean-up
// marks ("local_image_cleanup") it touches. `changed` fires after every
// committed change of the queue table; listeners re-read `list`.
#include "core/database/app_database.h"
#include "core/diagnostics/network_diagnostic.h"
#include "core/json/json.h"
#include "features/offline_records/domain/offline_entity_type.h"
#include "features/offline_records/domain/offline_operation.h"
#include "features/offline_records/domain/offline_record_queue.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

inline const QString offlineDiagnosticsCollection = QStringLiteral("offline_sync.diagnostics.v1");
inline const QString localImageCleanupCollection = QStringLiteral("local_image_cleanup");

// The records a queued record carries besides itself: for a practice entry,
// the ids of the actions and commitments its payload lists; none for others.
QStringList offlineNestedRecordIds(const OfflineOperation& operation);

struct OfflineFailOptions {
    bool blocked = false;
    // Ids the service confirmed it did not create: they count as never sent.
    QSet<QString> confirmedNeverCreated;
    std::chrono::milliseconds retryAfter = std::chrono::seconds(30);
    // Those of `confirmedNeverCreated` go back to QUEUED instead of FROZEN
    // (a send refused on this device before it left).
    bool requeueNeverSent = false;
};

// One pass of the sync engine over the queue: the operations as listed, the
// batch chosen from them (as they stood) and that batch as frozen.
struct OfflineBatchFreeze {
    std::vector<OfflineOperation> listed;
    std::vector<OfflineOperation> selected;
    std::vector<OfflineOperation> frozen;
};

// The queue listed ahead of a freeze (see `listAhead`), with the write mark it was read at.
struct OfflineQueueListing;

class OfflineQueueStore : public QObject, public OfflineRecordQueue {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;
    // Runs on the database worker inside the acknowledgement's transaction.
    using ApplyAction = std::function<void(DatabaseSession&)>;
    // Picks a batch from the listed operations at `nowMs`; runs on the database worker.
    using BatchSelector =
        std::function<std::vector<OfflineOperation>(const std::vector<OfflineOperation>& listed, qint64 nowMs)>;

    // An empty user id raises ArgumentError naming `userId`. The clock gives epoch ms.
    OfflineQueueStore(std::shared_ptr<AppDatabase> database, QString userId, Clock clock = {},
                      QObject* parent = nullptr);

    const QString& userId() const override { return userId_; }
    const std::shared_ptr<AppDatabase>& database() const { return database_; }
    qint64 now() const { return clock_(); }

    // All operations of the user by creation time, then id: the queue order.
    QCoro::Task<std::vector<OfflineOperation>> list() override;
    QCoro::Task<std::optional<OfflineOperation>> get(QString operationId) override;
    QCoro::Task<> saveDraft(Json payload, Json projection, QString recordId, OfflineEntityType type,
                            OfflineDraftOptions options = {}) override;
    // Marks them FROZEN, in the given order, and answers them as they now stand;
    // one of them gone or BLOCKED refuses all (OFFLINE_QUEUE_CHANGED).
    QCoro::Task<std::vector<OfflineOperation>> freeze(QStringList operationIds);
    // Lists the queue, picks a batch with `select` and freezes it, in one transaction.
    // The operations of `leftOut` (a batch the service holds, whose acknowledgement
    // is still to be written) are left out of the listing, as if acknowledged.
    // A listing from `listAhead` with the same `leftOut` is taken instead of reading
    // the queue again when nothing at all was written to the database since it was read.
    QCoro::Task<OfflineBatchFreeze> freezeNextBatch(BatchSelector select, QStringList leftOut = {},
                                                    std::shared_ptr<OfflineQueueListing> listedAhead = {});
    // Lists the queue as freezeNextBatch would, without changing it, so that the
    // read can be done while the caller waits for something else.
    QCoro::Task<std::shared_ptr<OfflineQueueListing>> listAhead(QStringList leftOut = {});
    // True when the user has no queued operation at all.
    QCoro::Task<bool> isEmpty();
    QCoro::Task<> fail(QStringList operationIds, QString errorCode, std::optional<NetworkDiagnostic> diagnostic,
                       QString message, OfflineFailOptions options = {});
    // Notes an error on operations that were not sent; state and times stay.
    QCoro::Task<> failBeforeSend(QStringList operationIds, QString errorCode,
                                 std::optional<NetworkDiagnostic> diagnostic, QString message);
    // Back to QUEUED (never sent) or FROZEN (sent before), error and retry time cleared.
    QCoro::Task<> retry(QString operationId);
    // Runs `apply` and removes the operations, their image copies and diagnostics, all in one transaction.
    QCoro::Task<> acknowledge(QStringList operationIds, ApplyAction apply);
    // Records an uploaded image in a draft that did not change during the upload; false otherwise.
    QCoro::Task<bool> attachUploadedImage(OfflineOperation operation, QString localPath, QString objectName);
    QCoro::Task<> deleteDraft(QString operationId);
    // Discards a record the service refused for good, sent or not, after the
    // user confirmed it; a record other drafts refer to stays.
    QCoro::Task<> discardRefused(QString operationId);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<AppDatabase> database_;
    QString userId_;
    Clock clock_;
};

}  // namespace verdane
