#pragma once
// Delivers the signed-in account's offline queue to the service: a reachability
// probe, then passes that each send one batch of goals, actions and commitments
// to "/offline-records/sync" (or one practice entry to "/practice/entries"),
// or upload one pending image. Every outcome is written into the queue; the
// caller learns nothing else. One engine per account; `dispose` (a change of
// account) cancels its requests and ends it.
#include "core/diagnostics/network_diagnostic.h"
#include "core/json/json.h"
#include "features/offline_records/domain/offline_operation.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QSet>

#include <any>
#include <exception>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace verdane::json_text {
class ObjectFields;
}

namespace verdane {

class CancelToken;
class DatabaseSession;
class DiagnosticStore;
class FileApiService;
class HttpClient;
class OfflineQueueStore;
struct HttpOptions;
struct OfflineBatchFreeze;
struct OfflineQueueListing;

// Writes the service's receipt (`data` of its answer) into the account's
// caches: the goal cache, the action and commitment tables. `read` runs on the
// transport's worker over the checked receipt and gives what `write` takes;
// `write`, awaited just before the acknowledgement, writes what lives outside
// the app database and gives the writes that run inside the acknowledgement's
// own transaction, so the tables change together with the queue. A failure of
// either leaves the records queued. The caches upsert by record id, so a
// receipt applied again after a crash changes nothing.
// `textReader` gives a reader that takes the same records straight from the
// batch receipt's text, each element in the walk that checks it.
struct OfflineReceiptLists {
    std::vector<std::string_view> goals;
    std::vector<std::string_view> actions;
    std::vector<std::string_view> commitments;
};

// Reads a batch receipt's elements as the check walks them, once each. The
// members under `keys(type)` are read for each element of that list (none: the
// check reads its own); they must include what the check reads (the record's
// id, "createdAt", "syncedAt", "userId"), or the check leaves the receipt to
// `read`. `element` takes a checked element (its members and its text), false
// to leave the receipt to `read`; `restart` drops a list's elements when the
// answer repeats the list. `records` gives what `write` takes.
class OfflineReceiptTextReader {
public:
    virtual ~OfflineReceiptTextReader() = default;
    virtual std::span<const std::string_view> keys(OfflineEntityType type) const = 0;
    virtual bool element(OfflineEntityType type, const json_text::ObjectFields& fields, std::string_view text) = 0;
    virtual void restart(OfflineEntityType type) = 0;
    virtual std::any records() = 0;
};

struct OfflineSyncApply {
    std::function<std::any(const Json& data, bool practiceEntry)> read;
    std::function<std::unique_ptr<OfflineReceiptTextReader>()> textReader;
    std::function<QCoro::Task<std::function<void(DatabaseSession&)>>(std::any records)> write;
};

// The collection of delivered practice entries, written with the acknowledgement.
inline const QString practiceEntriesCollection = QStringLiteral("practice_entries");

// Where a run may stop the process, for the crash tests of the sync engine.
// Production code leaves it empty.
using OfflineSyncCrashHook = std::function<void(const char* point)>;

class OfflineSyncEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int maxRecordsPerType = 500;

    OfflineSyncEngine(std::shared_ptr<OfflineQueueStore> store, std::shared_ptr<HttpClient> client,
                      std::shared_ptr<FileApiService> files, OfflineSyncApply apply,
                      std::shared_ptr<DiagnosticStore> diagnostics = nullptr, QObject* parent = nullptr);
    ~OfflineSyncEngine() override;

    // One run; a call while one is running joins it. Does nothing once disposed.
    QCoro::Task<> synchronize();
    // Cancels every open request with "ACCOUNT_CHANGED"; later runs do nothing.
    void dispose();
    bool isDisposed() const;

    // The next batch from the queue's list at `nowMs`: goals, then actions, then
    // commitments (at most 500 of each) whose dependencies are on the service or
    // in the batch; or one practice entry alone.
    static std::vector<OfflineOperation> selectBatch(const std::vector<OfflineOperation>& operations, qint64 nowMs);

    void setCrashHook(OfflineSyncCrashHook hook) { crashHook_ = std::move(hook); }

Q_SIGNALS:
    void runFinished();

private:
    enum class PassResult { next, stop };
    // A confirmed batch whose acknowledgement is being written while the next batch is on its way.
    struct Acknowledging;
    struct SendOutcome;
    struct Sending;
    struct Receipt;
    using CacheWrites = std::function<void(DatabaseSession&)>;

    QCoro::Task<> run();
    QCoro::Task<bool> probe();
    // Sends a frozen batch. `previous`, the batch before it, is written before this one's outcome is.
    QCoro::Task<SendOutcome> send(OfflineBatchFreeze batch, std::shared_ptr<Acknowledging> previous);
    static Sending sendingOf(OfflineBatchFreeze batch);
    // Posts the batch; its receipt is checked on the transport's worker.
    QCoro::Task<Receipt> postBatch(const Sending& sending);
    HttpOptions sendOptions(const Sending& sending) const;
    // Writes the outcome of the batch before this one first, so the queue
    // changes in the batches' order; false when this batch goes no further.
    QCoro::Task<bool> settlePrevious(std::shared_ptr<Acknowledging> previous, const Sending& sending,
                                     bool sendFailed);
    // The step the acknowledgement runs in its own transaction: the caches'
    // rows change with the queue, all of them or none.
    CacheWrites acknowledgement(CacheWrites cacheWrites, QString entryId, std::optional<QString> entryDocument) const;
    // Acknowledges the queue's last batch (or one sent while the run is cancelled) and waits for it.
    QCoro::Task<SendOutcome> acknowledgeLast(Sending sending, CacheWrites applying);
    // While this batch's acknowledgement is written, the next batch is frozen
    // (ahead of it on the database worker) and sent: the service holds this
    // batch, so the next one may depend on it. A crash in between leaves both
    // frozen, and frozen records are sent again unchanged.
    QCoro::Task<SendOutcome> acknowledgeAndFreezeNext(Sending sending, CacheWrites applying,
                                                      QCoro::Task<std::shared_ptr<OfflineQueueListing>> listingNext);
    // Waits for an acknowledgement; when it failed, records its batch as unconfirmed and answers false.
    QCoro::Task<bool> finishAcknowledging(std::shared_ptr<Acknowledging> acknowledging);
    QCoro::Task<PassResult> recordSendFailure(std::exception_ptr error, std::vector<OfflineOperation> batch,
                                              std::vector<OfflineOperation> listed, QSet<QString> firstSend);
    QCoro::Task<PassResult> upload(OfflineOperation operation);
    std::optional<NetworkDiagnostic> diagnosticOf(const std::exception_ptr& error) const;
    void crashPoint(const char* point) const;

    std::shared_ptr<OfflineQueueStore> store_;
    std::shared_ptr<HttpClient> client_;
    std::shared_ptr<FileApiService> files_;
    OfflineSyncApply apply_;
    std::shared_ptr<DiagnosticStore> diagnostics_;
    std::shared_ptr<CancelToken> cancelToken_;
    bool running_ = false;
    OfflineSyncCrashHook crashHook_;
};

}  // namespace verdane
