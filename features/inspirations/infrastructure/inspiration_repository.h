#pragma once
// The one gateway of the inspiration views and the sync to the service and to
// the device, made per account and server. Its local state lives in account
// documents owned by the JSON text of [API base, user id]; its writes go
// through a journal of pending requests: recorded with a request id before
// they are sent, replayed with the same id after an uncertain failure, and
// kept for the user's review after a final refusal.
#include "core/json/json.h"
#include "core/network/http/cancel_token.h"
#include "core/network/ai_stream/ai_stream_event.h"
#include "features/inspirations/domain/inspiration_analysis_cancel.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/domain/inspiration_write_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class AccountDocumentStore;
class AccountDocumentTransaction;
class AiInvocations;
class AppDatabase;
class HttpClient;
class PendingOperationStore;
class UserApi;

namespace inspiration_collections {
inline const QString records = QStringLiteral("inspirations.records.v149");
inline const QString reads = QStringLiteral("inspirations.reads.v149");
inline const QString preferences = QStringLiteral("inspirations.preferences.v1418");
inline const QString drafts = QStringLiteral("inspirations.drafts.v149");
inline const QString operations = QStringLiteral("inspirations.operations.v149");
}  // namespace inspiration_collections

// A queued draft's delivery begun by the commit that settled the draft before
// it: the draft's journal key stays locked and its attempt is already counted
// on disk, so the request can leave at once. Dropping it frees the key.
class StartedDraftDelivery {
public:
    StartedDraftDelivery(QString localId, std::function<void()> release)
        : localId_(std::move(localId)), release_(std::move(release)) {}
    ~StartedDraftDelivery() { release_(); }
    StartedDraftDelivery(const StartedDraftDelivery&) = delete;
    StartedDraftDelivery& operator=(const StartedDraftDelivery&) = delete;

    const QString& localId() const { return localId_; }

private:
    friend class InspirationRepository;
    QString localId_;
    std::function<void()> release_;
    Json draft_;
    Json entry_;
};

// A delivered draft's record, and the next draft's delivery when its commit began one.
struct DraftDelivered {
    InspirationRecord record;
    std::shared_ptr<StartedDraftDelivery> next;
};

class InspirationRepository : public std::enable_shared_from_this<InspirationRepository> {
public:
    InspirationRepository(std::shared_ptr<UserApi> api, std::shared_ptr<AccountDocumentStore> documents,
                          std::shared_ptr<AiInvocations> agents);
    // The repository of `userId` on the client's server over the app database.
    static std::shared_ptr<InspirationRepository> make(std::shared_ptr<HttpClient> client, QString userId,
                                                       std::shared_ptr<AppDatabase> database,
                                                       std::shared_ptr<AiInvocations> agents);
    static QString ownerKey(const QString& baseUrl, const QString& userId);

    const std::shared_ptr<UserApi>& api() const { return api_; }
    const std::shared_ptr<AccountDocumentStore>& documents() const { return documents_; }
    const std::shared_ptr<PendingOperationStore>& journal() const { return journal_; }

    // Reads and caches.
    QCoro::Task<Json> list(InspirationListRequest request, bool cached = false) const;
    QCoro::Task<InspirationRecord> get(QString id, bool cached = false) const;
    QCoro::Task<std::vector<InspirationTag>> tags(bool cached = false) const;
    QCoro::Task<InspirationMetadata> metadata() const;
    QCoro::Task<std::optional<InspirationMetadata>> cachedMetadata() const;
    QCoro::Task<bool> pinnedCollapsed() const;
    QCoro::Task<> setPinnedCollapsed(bool collapsed) const;
    // Every journal entry of the account (pending and rejected writes).
    QCoro::Task<std::vector<Json>> pendingWrites() const;

    // Drafts and the save write.
    QCoro::Task<std::vector<Json>> drafts() const;
    QCoro::Task<std::optional<Json>> draft(QString localId) const;
    // Calls `onChange` after every change of the drafts or the journal, while `context` lives.
    QMetaObject::Connection watchDrafts(const QObject* context, std::function<void()> onChange) const;
    QCoro::Task<QString> saveDraft(QString content, QString localId, std::optional<InspirationRecord> record,
                                   QStringList tagIds, QString title) const;
    QCoro::Task<> queueDraft(QString localId) const;
    QCoro::Task<InspirationRecord> syncDraft(QString localId, std::shared_ptr<CancelToken> cancelToken) const;
    // syncDraft for a run of drafts: `started`, begun by the delivery before for this draft, stands in for
    // its first transaction, and the commit that settles this draft also begins the delivery of
    // `nextLocalId` when that draft is queued and its key is free, saving a commit per draft.
    QCoro::Task<DraftDelivered> syncDraftThen(QString localId, std::shared_ptr<CancelToken> cancelToken,
                                              std::shared_ptr<StartedDraftDelivery> started,
                                              std::optional<QString> nextLocalId) const;
    QCoro::Task<> unlockRejectedDraft(QString localId, std::optional<InspirationRecord> reviewed) const;
    QCoro::Task<std::optional<InspirationRecord>> cachedDraftSource(Json draft) const;

    // Pin, delete and tag writes, replayed or released by the pages.
    QCoro::Task<InspirationRecord> setPinned(QString id, qint64 version, bool pinned) const;
    QCoro::Task<> deleteRecord(InspirationRecord record) const;
    QCoro::Task<> saveTag(QString name, std::optional<InspirationTag> tag) const;
    QCoro::Task<> deleteTag(InspirationTag tag) const;
    QCoro::Task<Json> recoverSimple(QString key) const;
    QCoro::Task<> releaseRejectedSimple(QString key) const;

    // Analyses and discussions.
    QCoro::Task<> startAnalysis(InspirationRecord record, InspirationMetadata confirmed) const;
    // Runs the recorded analysis, handing every event to `onEvent`; ends when the stream does.
    QCoro::Task<> runAnalysis(QString id, std::function<void(const AiStreamEvent&)> onEvent,
                              std::shared_ptr<InspirationAnalysisCancel> cancel = nullptr) const;
    QCoro::Task<std::optional<InspirationDiscussion>> recoverAnalysis(QString id) const;
    QCoro::Task<> releaseRejectedAnalysis(QString id) const;
    QCoro::Task<Json> discussions(QString id, int page) const;
    QCoro::Task<InspirationDiscussion> discussion(QString id, QString conversationId) const;

    // The version rule, inside a batch: a stored newer record wins, else the arriving one is written.
    static Json cacheRecordIn(AccountDocumentTransaction& batch, const Json& arriving);

private:
    QCoro::Task<InspirationRecord> cacheRecord(InspirationRecord record) const;
    QCoro::Task<Json> saveOperation(QString localId, Json draft) const;
    QCoro::Task<Json> simpleWrite(QString key, std::optional<QString> kind, Json body,
                                  std::optional<qint64> version) const;
    // Protocol step 6: a final refusal marks the entry rejected; everything else leaves it pending.
    QCoro::Task<> settleFailure(QString key, Json entry, std::exception_ptr failure) const;

    // The bodies that run holding a journal key's lock.
    QCoro::Task<QString> saveDraftHeld(QString content, QString localId, std::optional<InspirationRecord> record,
                                       QStringList tagIds, QString title) const;
    QCoro::Task<> queueDraftHeld(QString localId) const;
    QCoro::Task<DraftDelivered> syncDraftHeld(QString localId, std::shared_ptr<CancelToken> cancelToken,
                                              std::shared_ptr<StartedDraftDelivery> started,
                                              std::optional<QString> nextLocalId) const;
    QCoro::Task<> unlockRejectedDraftHeld(QString localId, std::optional<InspirationRecord> reviewed) const;
    QCoro::Task<Json> simpleWriteHeld(QString key, std::optional<QString> kind, Json body,
                                      std::optional<qint64> version) const;
    QCoro::Task<InspirationRecord> setPinnedHeld(QString id, qint64 version, bool pinned) const;
    QCoro::Task<> releaseRejectedSimpleHeld(QString key) const;
    QCoro::Task<> startAnalysisHeld(QString key, InspirationRecord record, AiAgent agent) const;
    QCoro::Task<> runAnalysisHeld(QString id, QString key, std::function<void(const AiStreamEvent&)> onEvent,
                                  std::shared_ptr<InspirationAnalysisCancel> cancel) const;
    QCoro::Task<> releaseRejectedAnalysisHeld(QString id, QString key) const;

    std::shared_ptr<UserApi> api_;
    std::shared_ptr<AccountDocumentStore> documents_;
    std::shared_ptr<AiInvocations> agents_;
    std::shared_ptr<PendingOperationStore> journal_;
};

}  // namespace verdane
