/*
 * Sends the queued records to the service, one run at a time. A run probes the service, then
 * loops: it freezes a batch, posts it, checks the receipt, writes the caches and acknowledges the
 * batch, which may overlap with freezing and sending the next one. When nothing can be frozen it
 * uploads one image and tries again. Failures are recorded on the queue with a code, a message and
 * a diagnostic where there is one. Coroutines test their guard after a wait before using the
 * engine again, and one cancel token ends all work when the engine is disposed.
 */
#include "features/offline_records/application/offline_sync_engine.h"

#include "core/di/guard.h"
#include "core/widgets/diagnostics/error_details_snapshot.h"
#include "core/error/platform_errors.h"
#include "core/network/api/request_extra.h"
#include "core/network/http/http_client.h"
#include "core/network/upload/file_api_service.h"
#include "core/platform/settled.h"
#include "features/offline_records/application/offline_sync_engine_receipt.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"

#include <QCoroSignal>
#include <QDateTime>

#include <map>

namespace verdane {
namespace {

// These texts are stored with the failed operations next to the error code. A refusal judged from
// the service's answer brings its own message instead.
const QString kConnectionFailed = QStringLiteral("暂时无法连接同步服务，记录仍保存在本机。请查看错误详情或稍后重试。");
const QString kAttachmentFailed = QStringLiteral("附件暂未上传，记录仍保存在本机。请查看错误详情后重试。");
const QString kAttachmentUnmatched = QStringLiteral("图片无法对应到练习中的唯一一条行为，请编辑这条记录后重试。");
const QString kUnconfirmed = QStringLiteral("尚未确认完整响应，保留原请求重试");
const QString kBatchRolledBack = QStringLiteral("同批校验失败，本条尚未同步");
const QString kAccountChanged = QStringLiteral("账号已切换，本次同步已取消，记录仍保存在本机。");

// Used by the probe and by the sends. It names the account the request is meant for and turns off
// the transport's own retry, so that a failure comes back here and is recorded on the queue. The
// token lets dispose() cancel a request that is already out.
HttpOptions offlineSyncOptions(const QString& userId, const std::shared_ptr<CancelToken>& token) {
    HttpOptions options;
    options.extra.insert(requestExtra::expectedUserId, userId);
    options.extra.insert(requestExtra::disableRetry, true);
    options.cancelToken = token;
    return options;
}

QStringList offlineSyncIds(const std::vector<OfflineOperation>& operations) {
    QStringList ids;
    for (const OfflineOperation& operation : operations) {
        ids.push_back(operation.operationId);
    }
    return ids;
}

// How many actions of a queued practice entry show the image; anything but one
// cannot take its uploaded name.
int offlineSyncImageHolders(const OfflineOperation& operation, const QString& path) {
    const Json projection = operation.projection();
    const auto actions = projection.find("actions");
    // An entry without an actions array counts as zero holders, which upload() treats like any
    // other count except one.
    if (actions == projection.end() || !actions->is_array()) {
        return 0;
    }
    int holders = 0;
    for (const Json& action : *actions) {
        if (!action.is_object() || !action.contains("localImagePaths") || !action["localImagePaths"].is_array()) {
            continue;
        }
        for (const Json& shown : action["localImagePaths"]) {
            // An action counts once however often it lists the path: [p, p] in one action and [p]
            // in another give 2, not 3.
            if (shown.is_string() && json::toQt(shown.get<std::string>()) == path) {
                ++holders;
                break;
            }
        }
    }
    return holders;
}

// The batch {"goals", "actions", "commitments"} from the frozen payload texts, in frozen order.
QByteArray offlineSyncBatchBody(const std::vector<OfflineOperation>& frozen) {
    // Room for the texts at three UTF-8 bytes per UTF-16 unit: the body is allocated once.
    qsizetype room = 64;
    // A payload of 100 units adds 301 bytes, the last one for its comma, so a single record
    // reserves 365. The fixed 64 covers the braces, brackets and list names, which take 42 bytes.
    for (const OfflineOperation& operation : frozen) {
        room += 3 * operation.payloadJson.size() + 1;
    }
    QByteArray body;
    body.reserve(room);
    for (const OfflineEntityType type :
         {OfflineEntityType::goal, OfflineEntityType::action, OfflineEntityType::commitment}) {
        // The first list opens the object and later ones close the list before them. One goal g,
        // two actions a and b and no commitment give
        // {"goals":[g],"actions":[a,b],"commitments":[]}, so a type without records still has its
        // empty list.
        body += body.isEmpty() ? "{\"" : "],\"";
        body += offlineSyncListName(type).c_str();
        body += "\":[";
        bool first = true;
        for (const OfflineOperation& operation : frozen) {
            // A practice entry matches none of the three types and would be left out of the body.
            // selectBatch keeps it apart from other records, and postBatch sends it by itself.
            if (operation.entityType == type) {
                body += first ? "" : ",";
                body += operation.payloadJson.toUtf8();
                first = false;
            }
        }
    }
    body += "]}";
    return body;
}

// The receipt's writes outside the app database; gives the writes that go
// into the acknowledgement's transaction (none without a `write`).
QCoro::Task<std::function<void(DatabaseSession&)>> offlineSyncCacheWrites(
    std::function<QCoro::Task<std::function<void(DatabaseSession&)>>(std::any records)> write, std::any records) {
    // Without a write function the acknowledgement runs with no cache writes; the empty function
    // is tested before it is called.
    if (!write) {
        co_return std::function<void(DatabaseSession&)>();
    }
    auto writing = write(std::move(records));
    co_return co_await std::move(writing);
}

// A listing read ahead, or none when the read failed: the freeze then reads the queue itself.
QCoro::Task<std::shared_ptr<OfflineQueueListing>> offlineSyncListedAhead(
    QCoro::Task<std::shared_ptr<OfflineQueueListing>> listing) {
    try {
        co_return co_await std::move(listing);
    } catch (...) {
        co_return std::shared_ptr<OfflineQueueListing>();
    }
}

bool offlineSyncAccountChanged(const HttpClientException& failure) {
    // Only a cancelled request without a response can match, and its text must be the account
    // change. A cancel by dispose() carries the same text, so recordSendFailure looks at the token
    // first and gets here only when the engine itself is still in use.
    if (failure.kind() != HttpFailureKind::cancel || failure.response()) {
        return false;
    }
    const auto* text = failure.errorAs<HttpErrorText>();
    return text && text->message() == QStringLiteral("ACCOUNT_CHANGED");
}

}  // namespace

// A batch whose acknowledgement is being written. The operations stay beside the task because a
// failed write has to be recorded on exactly these records.
struct OfflineSyncEngine::Acknowledging {
    std::vector<OfflineOperation> frozen;
    QCoro::Task<> writing;
};

// A checked receipt as the transport's worker read it.
struct OfflineSyncEngine::Receipt {
    // What the apply's `read` made of it.
    std::any records;
    // A practice entry's receipt, kept as its confirmed document.
    std::optional<QString> entryDocument;
};

// What a send knows of its frozen batch.
struct OfflineSyncEngine::Sending {
    std::vector<OfflineOperation> frozen;
    // The queue as the freeze read it, this batch included. It shows whether more is waiting and
    // helps to match the ids named in a refusal.
    std::vector<OfflineOperation> listed;
    QStringList ids;
    // The selected records never sent before: a refusal confirms they were never created.
    QSet<QString> firstSend;
    // Decides the address, the form of the body and how the receipt is checked.
    bool practiceEntry = false;
    // Whether the queue holds more than this batch.
    bool more = false;
};

// Stops unless told otherwise, so the early returns after the engine has gone can hand back a
// default outcome and end the run.
struct OfflineSyncEngine::SendOutcome {
    PassResult result = PassResult::stop;
    // Set with `next`: this batch's acknowledgement, still being written.
    std::shared_ptr<Acknowledging> acknowledging;
    // The next batch, frozen while this one was acknowledged.
    std::optional<OfflineBatchFreeze> next;
};

// The token is made once and never renewed, so a disposed engine cannot be started again; a new
// account needs a new engine.
OfflineSyncEngine::OfflineSyncEngine(std::shared_ptr<OfflineQueueStore> store, std::shared_ptr<HttpClient> client,
                                     std::shared_ptr<FileApiService> files, OfflineSyncApply apply,
                                     std::shared_ptr<DiagnosticStore> diagnostics, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      client_(std::move(client)),
      files_(std::move(files)),
      apply_(std::move(apply)),
      diagnostics_(std::move(diagnostics)),
      cancelToken_(std::make_shared<CancelToken>()) {}

OfflineSyncEngine::~OfflineSyncEngine() { dispose(); }

// Also called by the destructor. It only signals: coroutines that are waiting find out through the
// token or their guard when they resume.
void OfflineSyncEngine::dispose() { cancelToken_->cancel(QStringLiteral("ACCOUNT_CHANGED")); }

bool OfflineSyncEngine::isDisposed() const { return cancelToken_->isCancelled(); }

// Marks a named step between two durable changes. It does nothing unless a hook is set, and a hook
// that throws interrupts the work at that step.
void OfflineSyncEngine::crashPoint(const char* point) const {
    if (crashHook_) {
        crashHook_(point);
    }
}

QCoro::Task<> OfflineSyncEngine::synchronize() {
    if (isDisposed()) {
        co_return;
    }
    const auto self = guardOf(this);
    if (running_) {
        // A second caller waits for the current run and then returns normally. An error of that
        // run goes only to the caller who started it.
        auto finished = qCoro(this, &OfflineSyncEngine::runFinished);
        co_await std::move(finished);
        co_return;
    }
    running_ = true;
    // The error is held as a value so that the flag is cleared and waiting callers are woken
    // before it is thrown again. If it were thrown straight away, running_ would stay true and
    // later calls would wait for a run that never ends.
    auto running = settled(run());
    const Settled<void> ran = co_await std::move(running);
    if (self) {
        self->running_ = false;
        Q_EMIT self->runFinished();
    }
    if (ran.error) {
        std::rethrow_exception(ran.error);
    }
}

// Works on its arguments alone, because the store calls it on the database worker: it must not
// touch the engine's state. It returns the records that can be sent now, or an empty list when
// every one is held back.
std::vector<OfflineOperation> OfflineSyncEngine::selectBatch(const std::vector<OfflineOperation>& operations,
                                                             qint64 nowMs) {
    std::map<QString, const OfflineOperation*> owners;
    // Maps each record id, nested ones included, to the queued operation that will create it.
    // Blocked and waiting operations are in the map too, so records that depend on them are held
    // back as well.
    for (const OfflineOperation& operation : operations) {
        owners[operation.recordId] = &operation;
        for (const QString& nested : offlineNestedRecordIds(operation)) {
            owners[nested] = &operation;
        }
    }
    std::vector<OfflineOperation> batch;
    QSet<QString> chosen;
    for (const OfflineEntityType type : offlineEntityTypes) {
        int taken = 0;
        for (const OfflineOperation& operation : operations) {
            // A retry time equal to now is already due: with 1000 and now 1000 the record goes,
            // with 1001 it is passed over. Records that still have images to upload are left for
            // upload().
            if (operation.entityType != type || operation.state == OfflineOperationState::blocked ||
                (operation.retryAtMs && *operation.retryAtMs > nowMs) || !operation.attachments.isEmpty()) {
                continue;
            }
            // A dependency with no owner in the queue holds nothing back. One that is still queued
            // must already be in this batch: if goal G waits for an image, an action that depends
            // on G waits too. A dependency on a record nested in a practice entry waits until that
            // entry has left the queue, since entries are never added to chosen.
            const bool waits = std::any_of(
                operation.dependencyIds.begin(), operation.dependencyIds.end(), [&](const QString& dependency) {
                    const auto owner = owners.find(dependency);
                    return owner != owners.end() && !chosen.contains(owner->second->recordId);
                });
            if (waits) {
                continue;
            }
            // An entry travels alone. If other records are already chosen they go first and the
            // entry waits for a later freeze; otherwise it is the whole batch.
            if (type == OfflineEntityType::practiceEntry) {
                if (!batch.empty()) {
                    return batch;
                }
                return {operation};
            }
            // Ends this type only, and the next type still gets its own share. Records left out
            // here are not in chosen, so whatever depends on them waits for a later batch as well.
            if (taken == maxRecordsPerType) {
                break;
            }
            ++taken;
            batch.push_back(operation);
            chosen.insert(operation.recordId);
        }
    }
    return batch;
}

// Gives none when no snapshot can be made of the error; the failure is then recorded without a
// diagnostic.
std::optional<NetworkDiagnostic> OfflineSyncEngine::diagnosticOf(const std::exception_ptr& error) const {
    ErrorDetailsOptions options;
    options.operation = DataOperation::offlineSync;
    const std::optional<ErrorDetailsSnapshot> snapshot =
        ErrorDetailsSnapshot::fromError(ErrorObject(error), std::move(options), diagnostics_);
    if (!snapshot) {
        return std::nullopt;
    }
    return snapshot->event();
}

QCoro::Task<> OfflineSyncEngine::run() {
    const auto self = guardOf(this);
    const std::shared_ptr<OfflineQueueStore> store = store_;
    const std::shared_ptr<CancelToken> token = cancelToken_;
    auto checking = store->isEmpty();
    const bool empty = co_await std::move(checking);
    // An empty queue ends the run before any request is made.
    if (!self || empty) {
        co_return;
    }
    // The queue is read on the database worker while the probe is out; the first
    // freeze takes that read unless anything was written in between.
    auto listing = store->listAhead();
    auto probing = probe();
    const bool reachable = co_await std::move(probing);
    if (!self || !reachable) {
        co_return;
    }
    auto listed = offlineSyncListedAhead(std::move(listing));
    std::shared_ptr<OfflineQueueListing> listedAhead = co_await std::move(listed);
    if (!self) {
        co_return;
    }
    // The batch frozen while the one before it was being acknowledged, and that acknowledgement.
    std::optional<OfflineBatchFreeze> prefrozen;
    std::shared_ptr<Acknowledging> acknowledging;
    // A frozen batch is always sent: a cancelled send puts back what never left.
    while (prefrozen || !token->isCancelled()) {
        OfflineBatchFreeze next;
        if (prefrozen) {
            next = std::move(*prefrozen);
            prefrozen.reset();
        } else {
            // The batch is chosen and frozen in one step on the database worker.
            auto freezing = store->freezeNextBatch(&OfflineSyncEngine::selectBatch, {}, std::move(listedAhead));
            // The first freeze takes listedAhead away and leaves it null, so later freezes in this
            // loop get no listing and read the queue themselves.
            next = co_await std::move(freezing);
            if (!self) {
                co_return;
            }
        }
        // The previous acknowledgement is handed to send(), which waits for it only after its own
        // request has been answered. That lets a request travel while the batch before it is being
        // written.
        if (!next.frozen.empty()) {
            auto sending = send(std::move(next), std::move(acknowledging));
            SendOutcome sent = co_await std::move(sending);
            if (!self) {
                co_return;
            }
            prefrozen = std::move(sent.next);
            acknowledging = std::move(sent.acknowledging);
            if (sent.result == PassResult::stop) {
                break;
            }
            continue;
        }
        // Nothing more can be sent, so the last acknowledgement must be finished before images are
        // considered. If it could not be written the failure is already recorded, and the run
        // ends.
        if (acknowledging) {
            auto finishing = finishAcknowledging(std::move(acknowledging));
            const bool written = co_await std::move(finishing);
            if (!self || !written) {
                co_return;
            }
        }
        if (token->isCancelled()) {
            co_return;
        }
        const std::vector<OfflineOperation>& listed = next.listed;
        // Takes the first record in queue order that has images left, is queued and was never
        // attempted. A blocked record does not match, so the run does not come back to an image it
        // could not place.
        const auto pending = std::find_if(listed.begin(), listed.end(), [](const OfflineOperation& operation) {
            return !operation.attemptedAtMs && operation.state == OfflineOperationState::queued &&
                   !operation.attachments.isEmpty();
        });
        if (pending == listed.end()) {
            co_return;
        }
        // One image goes up per turn and the loop then freezes again, because selectBatch accepts
        // a record only once it has no attachments left.
        auto uploading = upload(*pending);
        const PassResult result = co_await std::move(uploading);
        if (!self || result == PassResult::stop) {
            co_return;
        }
    }
    if (acknowledging) {
        auto finishing = finishAcknowledging(std::move(acknowledging));
        co_await std::move(finishing);
    }
}

// Asks for a small answer within five seconds before any batch is frozen. On failure it notes the
// connection error on all records that are not blocked and returns false, so no record is marked
// as sent just because the service was out of reach.
QCoro::Task<bool> OfflineSyncEngine::probe() {
    const auto self = guardOf(this);
    const std::shared_ptr<OfflineQueueStore> store = store_;
    const std::shared_ptr<CancelToken> token = cancelToken_;
    HttpOptions options = offlineSyncOptions(store->userId(), token);
    options.sendTimeout = std::chrono::seconds(5);
    options.receiveTimeout = std::chrono::seconds(5);
    std::exception_ptr failure;
    try {
        auto probing = client_->get(QStringLiteral("/seeds/all"), {}, std::move(options));
        co_await std::move(probing);
        co_return true;
    } catch (...) {
        // Kept for later because a coroutine cannot wait inside a catch block, and recording the
        // failure needs waits.
        failure = std::current_exception();
    }
    // A cancelled probe says nothing about the service, so no failure is recorded.
    if (!self || token->isCancelled()) {
        co_return false;
    }
    auto listing = store->list();
    const std::vector<OfflineOperation> listed = co_await std::move(listing);
    if (!self) {
        co_return false;
    }
    // A refusal the user has to look at keeps its own code and message.
    QStringList ids;
    for (const OfflineOperation& operation : listed) {
        if (operation.state != OfflineOperationState::blocked) {
            ids.push_back(operation.operationId);
        }
    }
    auto recording =
        store->failBeforeSend(ids, QStringLiteral("SYNC_CONNECTION_FAILED"), diagnosticOf(failure), kConnectionFailed);
    co_await std::move(recording);
    co_return false;
}

// Sends a frozen batch in its steps: the request goes out while what remains
// of the queue is read, the batch before it gets its outcome, the receipt goes
// into the caches, and the batch is acknowledged (with the next one frozen
// meanwhile) or recorded as failed.
QCoro::Task<OfflineSyncEngine::SendOutcome> OfflineSyncEngine::send(OfflineBatchFreeze batch,
                                                                    std::shared_ptr<Acknowledging> previous) {
    const auto self = guardOf(this);
    const std::shared_ptr<OfflineQueueStore> store = store_;
    Sending sending = sendingOf(std::move(batch));
    crashPoint("afterFreeze");
    // What remains is read while this batch is out, for the freeze of the next one.
    std::optional<QCoro::Task<std::shared_ptr<OfflineQueueListing>>> listingNext;
    if (sending.more) {
        listingNext = offlineSyncListedAhead(store->listAhead(sending.ids));
    }
    // A failed post is held as a value, since the outcome of the previous batch must be settled
    // before this one's is recorded.
    auto posting = settled(postBatch(sending));
    Settled<Receipt> receipt = co_await std::move(posting);
    if (!self) {
        co_return SendOutcome{};
    }
    auto settling = settlePrevious(std::move(previous), sending, receipt.error != nullptr);
    const bool goesOn = co_await std::move(settling);
    if (!self || !goesOn) {
        co_return SendOutcome{};
    }
    std::exception_ptr failure = receipt.error;
    CacheWrites cacheWrites;
    if (!failure) {
        // Runs before the acknowledgement: if the caches cannot take the receipt, the batch is
        // recorded as failed and stays in the queue, although the service has confirmed it.
        auto caching = settled(offlineSyncCacheWrites(apply_.write, std::move(receipt.value->records)));
        auto cached = co_await std::move(caching);
        if (!self) {
            co_return SendOutcome{};
        }
        failure = cached.error;
        if (cached.value) {
            cacheWrites = std::move(*cached.value);
        }
    }
    // A failed post and a failed cache write end the same way; recordSendFailure tells them apart
    // by the type of the exception.
    if (failure) {
        auto recording = recordSendFailure(failure, std::move(sending.frozen), std::move(sending.listed),
                                           std::move(sending.firstSend));
        const PassResult result = co_await std::move(recording);
        co_return SendOutcome{.result = result};
    }
    // Built before sending is moved on below, because it still needs the first record's id. The
    // run sends only batches that are not empty, so front() exists.
    CacheWrites applying =
        acknowledgement(std::move(cacheWrites), sending.frozen.front().recordId, receipt.value->entryDocument);
    // With nothing left to send, or after a cancel, no further batch is frozen. Past this point
    // sending.more is true, which is also the condition under which listingNext was set.
    if (!sending.more || cancelToken_->isCancelled()) {
        auto acknowledging = acknowledgeLast(std::move(sending), std::move(applying));
        co_return co_await std::move(acknowledging);
    }
    auto acknowledging = acknowledgeAndFreezeNext(std::move(sending), std::move(applying), std::move(*listingNext));
    co_return co_await std::move(acknowledging);
}

OfflineSyncEngine::Sending OfflineSyncEngine::sendingOf(OfflineBatchFreeze batch) {
    Sending sending;
    // Looks at the records as they were selected, where a missing attempt time means a first send.
    // Only these ids may later be reported as never created.
    for (const OfflineOperation& operation : batch.selected) {
        if (!operation.attemptedAtMs) {
            sending.firstSend.insert(operation.operationId);
        }
    }
    sending.frozen = std::move(batch.frozen);
    sending.listed = std::move(batch.listed);
    sending.ids = offlineSyncIds(sending.frozen);
    sending.practiceEntry =
        sending.frozen.size() == 1 && sending.frozen.front().entityType == OfflineEntityType::practiceEntry;
    const QSet<QString> confirmed(sending.ids.begin(), sending.ids.end());
    // Blocked records do not count as more. With 1 and 2 in the batch, a queued 3 makes this true
    // and a blocked 3 leaves it false. Records that wait for an image or a retry time do count, so
    // the next freeze may still come back empty.
    sending.more = std::any_of(sending.listed.begin(), sending.listed.end(), [&](const OfflineOperation& operation) {
        return operation.state != OfflineOperationState::blocked && !confirmed.contains(operation.operationId);
    });
    return sending;
}

// Holds a reference to the caller's sending, which is sound because send() waits for this task
// before it changes or moves it.
QCoro::Task<OfflineSyncEngine::Receipt> OfflineSyncEngine::postBatch(const Sending& sending) {
    const auto self = guardOf(this);
    // The payloads are sent as stored: the body is put together from their texts.
    QByteArray body =
        sending.practiceEntry ? sending.frozen.front().payloadJson.toUtf8() : offlineSyncBatchBody(sending.frozen);
    HttpOptions options = sendOptions(sending);
    auto posting = client_->post(
        sending.practiceEntry ? QStringLiteral("/practice/entries") : QStringLiteral("/offline-records/sync"),
        std::move(body), std::move(options));
    const HttpResponse response = co_await std::move(posting);
    // The empty receipt is never used: send() finds its own guard cleared and returns.
    if (!self) {
        co_return Receipt{};
    }
    Receipt receipt = response.readAnswer<Receipt>();
    crashPoint("afterServiceCommit");
    co_return receipt;
}

HttpOptions OfflineSyncEngine::sendOptions(const Sending& sending) const {
    const bool practiceEntry = sending.practiceEntry;
    HttpOptions options = offlineSyncOptions(store_->userId(), cancelToken_);
    options.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8"));
    // A receipt of 1,000 records is checked and read into the caches'
    // records on the transport's worker, away from the UI thread. A batch's
    // successful answer is read straight from its text: no tree of its data
    // is built unless the text reader leaves the answer to the full reader.
    options.skipSucceededData = !practiceEntry && apply_.textReader != nullptr;
    // The reader gets copies of the batch, the user id and the apply functions, because it runs on
    // the transport's worker and must not reach into the engine.
    options.answerReader = answerReader([frozen = sending.frozen, userId = store_->userId(), practiceEntry,
                                         read = apply_.read, textReader = apply_.textReader](const Json& answer,
                                                                                             std::string_view text) {
        Receipt checked;
        // True when the transport handed over the answer without its data. An answer that still
        // has its data, or is not an object, goes straight to the full check below.
        const bool dataSkipped = !practiceEntry && textReader && answer.is_object() && !answer.contains("data");
        if (dataSkipped) {
            std::optional<std::any> records;
            try {
                const std::unique_ptr<OfflineReceiptTextReader> reader = textReader();
                // Records are taken only if the text passes the check. If it does not, or the
                // reader throws, the same answer is judged again from a full parse, so the fast
                // way never rejects a receipt by itself.
                if (checkedOfflineSyncText(text, frozen, userId, reader.get())) {
                    records = reader->records();
                }
            } catch (...) {
                // The full read below gives this answer's verdict.
            }
            if (records) {
                checked.records = std::move(*records);
                return checked;
            }
        }
        // Kept as a named local because accepted may refer into it. Text that cannot be parsed
        // becomes a null value and goes through the same acceptance check as any other answer.
        const Json whole = dataSkipped ? json::parse(text).value_or(Json()) : Json();
        const Json& accepted = acceptedOfflineSyncData(dataSkipped ? whole : answer);
        // Must come before anything is read from the receipt, so that unchecked data does not
        // reach the caches or the entry's document.
        validateOfflineSyncReceipt(accepted, frozen, userId, practiceEntry);
        if (practiceEntry) {
            checked.entryDocument = json::dump(accepted);
        }
        if (read) {
            checked.records = read(accepted, practiceEntry);
        }
        return checked;
    });
    return options;
}

// Returns whether the current send may go on. It may when there was no previous batch, when that
// batch was written, or when this send has failed anyway and only needs its own failure recorded.
// It may not when the engine is gone or when a good receipt follows an acknowledgement that could
// not be written.
QCoro::Task<bool> OfflineSyncEngine::settlePrevious(std::shared_ptr<Acknowledging> previous, const Sending& sending,
                                                    bool sendFailed) {
    if (!previous) {
        co_return true;
    }
    const auto self = guardOf(this);
    auto finishing = settled(std::move(previous->writing));
    const Settled<void> end = co_await std::move(finishing);
    const std::exception_ptr unwritten = end.error;
    if (!self) {
        co_return false;
    }
    if (unwritten && !sendFailed) {
        // This receipt builds on the one that could not be written: both batches are sent again.
        std::vector<OfflineOperation> both = std::move(previous->frozen);
        both.insert(both.end(), sending.frozen.begin(), sending.frozen.end());
        auto recording = recordSendFailure(unwritten, std::move(both), {}, {});
        co_await std::move(recording);
        co_return false;
    }
    // Both batches failed for different reasons, so the earlier one is recorded here with its
    // write error and send() records the later one with its own.
    if (unwritten) {
        auto recording = recordSendFailure(unwritten, std::move(previous->frozen), {}, {});
        co_await std::move(recording);
    }
    co_return true;
}

// Gives the step that the store runs in the acknowledgement's transaction, so the cached records,
// the entry's document and the acknowledgement are committed together or not at all. The step owns
// copies of what it needs, since it runs on the database worker and may outlast the engine.
OfflineSyncEngine::CacheWrites OfflineSyncEngine::acknowledgement(CacheWrites cacheWrites,
                                                                  QString entryId,
                                                                  std::optional<QString> entryDocument) const {
    // The cache writes move into the step (the records they hold are freed on the database worker).
    return [cacheWrites = std::move(cacheWrites), documents = store_->database()->accountDocumentsTable(),
            userId = store_->userId(), entryId = std::move(entryId), entryDocument = std::move(entryDocument),
            hook = crashHook_](DatabaseSession& session) {
        if (cacheWrites) {
            cacheWrites(session);
        }
        // Set only for a practice entry. The write is an upsert, so an entry confirmed a second
        // time replaces its document instead of failing.
        if (entryDocument) {
            session.upsert(documents,
                           AccountDocumentsTableCompanion::insert(userId, practiceEntriesCollection, entryId,
                                                                  *entryDocument, QDateTime::currentMSecsSinceEpoch()));
        }
        if (hook) {
            hook("insideAcknowledge");
        }
    };
}

// Waits for the write to finish. Success lets the run freeze again or turn to the images, and a
// failed write, already recorded, stops it.
QCoro::Task<OfflineSyncEngine::SendOutcome> OfflineSyncEngine::acknowledgeLast(Sending sending, CacheWrites applying) {
    auto acknowledging = store_->acknowledge(sending.ids, std::move(applying));
    auto written = std::make_shared<Acknowledging>(Acknowledging{std::move(sending.frozen), std::move(acknowledging)});
    auto finishing = finishAcknowledging(std::move(written));
    const bool done = co_await std::move(finishing);
    co_return SendOutcome{.result = done ? PassResult::next : PassResult::stop};
}

QCoro::Task<OfflineSyncEngine::SendOutcome> OfflineSyncEngine::acknowledgeAndFreezeNext(
    Sending sending, CacheWrites applying,
    QCoro::Task<std::shared_ptr<OfflineQueueListing>> listingNext) {
    const auto self = guardOf(this);
    const std::shared_ptr<OfflineQueueStore> store = store_;
    std::shared_ptr<OfflineQueueListing> listedAhead = co_await std::move(listingNext);
    if (!self) {
        co_return SendOutcome{};
    }
    // The next batch is frozen ahead of this one's acknowledgement on the database worker.
    auto freezing = settled(store->freezeNextBatch(&OfflineSyncEngine::selectBatch, sending.ids, std::move(listedAhead)));
    // Started after the freeze and not awaited here, so the next batch can go out while this one
    // is written. The freeze was given this batch's ids because these records have not been
    // acknowledged yet at that point.
    auto acknowledging = store->acknowledge(sending.ids, std::move(applying));
    auto written = std::make_shared<Acknowledging>(Acknowledging{std::move(sending.frozen), std::move(acknowledging)});
    Settled<OfflineBatchFreeze> next = co_await std::move(freezing);
    if (!self) {
        co_return SendOutcome{};
    }
    // The acknowledgement already under way is finished first, so its result is not lost. Then the
    // freeze error ends the run and reaches the caller of synchronize().
    if (next.error) {
        auto finishing = finishAcknowledging(std::move(written));
        co_await std::move(finishing);
        std::rethrow_exception(next.error);
    }
    // The write may still be running. The next send() settles it, or run() does when the next
    // batch turns out empty.
    co_return SendOutcome{.result = PassResult::next, .acknowledging = std::move(written), .next = std::move(*next.value)};
}

// Returns true once the acknowledgement is written. After a failed write it records the failure
// for the batch if the engine still exists, and returns false either way.
QCoro::Task<bool> OfflineSyncEngine::finishAcknowledging(std::shared_ptr<Acknowledging> acknowledging) {
    const auto self = guardOf(this);
    auto finishing = settled(std::move(acknowledging->writing));
    const Settled<void> end = co_await std::move(finishing);
    const std::exception_ptr unwritten = end.error;
    if (!unwritten) {
        co_return true;
    }
    if (self) {
        auto recording = recordSendFailure(unwritten, std::move(acknowledging->frozen), {}, {});
        co_await std::move(recording);
    }
    co_return false;
}

// Records why a batch failed and says whether the run may go on. It continues only when the
// service rolled the batch back and named records of this batch as the cause; all other failures
// stop the run. Callers pass empty listed and firstSend when the failure was a local write, as
// such a failure proves nothing about what the service created.
QCoro::Task<OfflineSyncEngine::PassResult> OfflineSyncEngine::recordSendFailure(std::exception_ptr error,
                                                                                std::vector<OfflineOperation> batch,
                                                                                std::vector<OfflineOperation> listed,
                                                                                QSet<QString> firstSend) {
    const auto self = guardOf(this);
    const std::shared_ptr<OfflineQueueStore> store = store_;
    const QStringList ids = offlineSyncIds(batch);
    const std::optional<NetworkDiagnostic> diagnostic = diagnosticOf(error);
    const HttpClientException* failure = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientException& e) {
        // An answer whose body could not be decoded is unconfirmed, like a receipt that does not add up.
        if (e.response() || e.errorAs<FormatException>() == nullptr) {
            failure = &e;
        }
    } catch (...) {
    }
    // Covers receipts that fail their check and failed local writes too. The service may have
    // created the records, so none is reported as never created.
    if (!failure) {
        auto recording = store->fail(ids, QStringLiteral("SYNC_UNCONFIRMED"), diagnostic, kUnconfirmed);
        co_await std::move(recording);
        co_return PassResult::stop;
    }
    // After a cancel by this engine nothing is recorded here. This has to come before the account
    // check, which would match the same cancel text.
    if (cancelToken_->isCancelled()) {
        co_return PassResult::stop;
    }
    if (offlineSyncAccountChanged(*failure)) {
        // Refused before it left this device: nothing was sent.
        auto recording = store->fail(ids, QStringLiteral("SYNC_CANCELLED"), diagnostic, kAccountChanged,
                                     OfflineFailOptions{.confirmedNeverCreated = firstSend,
                                                        .retryAfter = std::chrono::milliseconds(0),
                                                        .requeueNeverSent = true});
        co_await std::move(recording);
        co_return PassResult::stop;
    }
    const OfflineSyncFailure judged = judgeOfflineSyncFailure(*failure);
    // With records 1, 2 and 3 sent and 2 named as the cause, 2 is blocked with the service's
    // message, while 1 and 3 are marked as rolled back and put back in the queue. The run then
    // goes on and can send those two without 2.
    if (judged.rolledBack && judged.blocking && judged.failingIds) {
        const QSet<QString> failing = offlineSyncFailingSet(*judged.failingIds, listed);
        QStringList refused;
        QStringList others;
        for (const QString& id : ids) {
            (failing.contains(id) ? refused : others).push_back(id);
        }
        // If none of the named ids belongs to this batch, splitting it would send the same records
        // again at once. The whole batch is then recorded below and the run stops.
        if (!refused.isEmpty()) {
            auto blocking = store->fail(refused, judged.code, diagnostic, judged.message,
                                        OfflineFailOptions{.blocked = true, .confirmedNeverCreated = firstSend});
            co_await std::move(blocking);
            if (!self) {
                co_return PassResult::stop;
            }
            auto holding = store->fail(
                others, QStringLiteral("BATCH_ROLLED_BACK"), diagnostic, kBatchRolledBack,
                OfflineFailOptions{.confirmedNeverCreated = firstSend, .retryAfter = std::chrono::milliseconds(0)});
            co_await std::move(holding);
            if (!self) {
                co_return PassResult::stop;
            }
            crashPoint("betweenFailAndRetry");
            // The rolled-back records are queued again one by one. Leaving early when the engine
            // goes keeps the rest as failed with no waiting time.
            for (const QString& id : others) {
                auto retrying = store->retry(id);
                co_await std::move(retrying);
                if (!self) {
                    co_return PassResult::stop;
                }
            }
            co_return PassResult::next;
        }
    }
    // The failure applies to the whole batch. First sends are reported as never created only after
    // a confirmed rollback; otherwise the service may have kept some of them.
    auto recording =
        store->fail(ids, judged.code, diagnostic, judged.message,
                    OfflineFailOptions{.blocked = judged.blocking,
                                       .confirmedNeverCreated = judged.rolledBack ? firstSend : QSet<QString>{}});
    co_await std::move(recording);
    co_return PassResult::stop;
}

// Uploads the first image of one record and stores its new name in the record. Further images take
// further turns of the run's loop. A failed upload stops the run, while an image that cannot be
// placed blocks only this record and lets the others go on.
QCoro::Task<OfflineSyncEngine::PassResult> OfflineSyncEngine::upload(OfflineOperation operation) {
    const auto self = guardOf(this);
    const std::shared_ptr<OfflineQueueStore> store = store_;
    const std::shared_ptr<CancelToken> token = cancelToken_;
    const QString path = operation.attachments.front();
    const QStringList ids{operation.operationId};
    // Checked before the upload because the new name must go to exactly one action: with 0 or 2
    // holders it would have no clear place. The record was never attempted, so it can be reported
    // as never created.
    if (operation.entityType == OfflineEntityType::practiceEntry && offlineSyncImageHolders(operation, path) != 1) {
        // Uploading could never be recorded: report it once and wait for the user.
        auto blocking =
            store->fail(ids, QStringLiteral("SYNC_ATTACHMENT_UNMATCHED"), std::nullopt, kAttachmentUnmatched,
                        OfflineFailOptions{.blocked = true, .confirmedNeverCreated = {operation.operationId}});
        co_await std::move(blocking);
        co_return PassResult::next;
    }
    std::exception_ptr failure;
    QString objectName;
    try {
        auto uploading = files_->uploadActionImage(path, token, store->userId());
        const FileUploadResponse answer = co_await std::move(uploading);
        objectName = answer.objectName;
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the failure is looked at, so an upload broken off by a cancel does not mark the
    // record as failed.
    if (!self || token->isCancelled()) {
        co_return PassResult::stop;
    }
    // The record was not sent, only its image failed, so this goes through failBeforeSend and
    // leaves the record for a later run.
    if (failure) {
        auto recording = store->failBeforeSend(ids, QStringLiteral("SYNC_ATTACHMENT_FAILED"), diagnosticOf(failure),
                                               kAttachmentFailed);
        co_await std::move(recording);
        co_return PassResult::stop;
    }
    bool unmatched = false;
    try {
        auto attaching = store->attachUploadedImage(operation, path, objectName);
        co_await std::move(attaching);
    } catch (const StateError&) {
        // A StateError means the store could not put the name into the record. The flag carries
        // this out of the catch block, where waiting for the store would not be possible; other
        // exceptions leave the coroutine and end the run.
        unmatched = true;
    }
    if (unmatched && self) {
        auto blocking =
            store->fail(ids, QStringLiteral("SYNC_ATTACHMENT_UNMATCHED"), std::nullopt, kAttachmentUnmatched,
                        OfflineFailOptions{.blocked = true, .confirmedNeverCreated = {operation.operationId}});
        co_await std::move(blocking);
    }
    co_return PassResult::next;
}

}  // namespace verdane
