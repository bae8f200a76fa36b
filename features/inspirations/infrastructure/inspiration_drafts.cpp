/*
 * Keeps inspiration drafts on the device and carries each one to the service. A draft is stored as
 * typed, queued as a journal entry holding a copy of its fields, then sent from that entry, and is
 * removed in the transaction that caches the service's answer. The calls that change or send a
 * draft run a body ending in Held under the journal lock of its save key, because those bodies
 * read, decide and write in separate steps. While an entry exists the draft cannot be edited; a
 * refused entry must first be unlocked against the record's current state.
 */
#include "features/inspirations/infrastructure/inspiration_drafts.h"

#include "core/database/account_document_store.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api.h"
#include "core/network/api/pending_operation_store.h"
#include "features/inspirations/domain/inspiration_write_rules.h"
#include "features/inspirations/infrastructure/inspiration_reads.h"
#include "features/inspirations/infrastructure/inspiration_store.h"

#include <QDateTime>

namespace verdane {
namespace {

// One key serves as both the journal entry's name and the lock's name: draft "a1" uses "save:a1".
// The listing rebuilds it to match drafts with entries, so the two uses must not drift apart.
QString saveKey(const QString& localId) { return QStringLiteral("save:") + localId; }

// A missing key, a null and a value of another type all read as nullopt. A draft of a new
// inspiration stores a null serverId, so it counts here as having none.
std::optional<QString> draftTextOf(const Json& draft, const char* key) {
    const auto found = draft.find(key);
    return found != draft.end() && found->is_string() ? std::optional(json::toQt(found->get<std::string>()))
                                                      : std::nullopt;
}

[[noreturn]] void refuseDraft(const char* message) { throw UserApiException(QString::fromUtf8(message)); }

[[noreturn]] void refuseDraftFormat(const char* message) {
    throw DataFormatException(QString::fromUtf8(message), DataOperation::inspirationRecord);
}

// The draft and its journal entry as the delivery found them.
struct DraftDelivery {
    // Empty when no draft is stored under the local id.
    std::optional<Json> draft;
    // readDeliveryIn leaves this empty when the draft is missing, so an entry read there implies a
    // draft.
    std::optional<Json> entry;
};

// Only a boolean true counts as refused; an entry without the flag is still open for delivery.
bool refusedForGood(const Json& entry) { return entry.value("rejected", Json()) == Json(true); }

// Reads a draft and its entry inside a batch; the entry only while the draft exists.
DraftDelivery readDeliveryIn(AccountDocumentTransaction& batch, const PendingOperationStore& journal,
                             const QString& key, const QString& localId) {
    DraftDelivery delivery{batch.get(inspiration_collections::drafts, localId), std::nullopt};
    if (delivery.draft) {
        delivery.entry = journal.getIn(batch, key);
    }
    return delivery;
}

// Begins the next draft's delivery inside the batch that settles the one before, when it is queued and
// pending: its attempt is counted there. A draft or entry that cannot be read is left to its own
// delivery, which reports it; the batch goes on without it.
std::optional<DraftDelivery> startAheadIn(AccountDocumentTransaction& batch, const PendingOperationStore& journal,
                                          const QString& key, const QString& localId) {
    DraftDelivery delivery;
    try {
        delivery = readDeliveryIn(batch, journal, key, localId);
    } catch (const DataFormatException&) {
        return std::nullopt;
    }
    // A missing draft leaves the entry empty too, so this one test also covers a draft that no
    // longer exists.
    if (!delivery.entry || refusedForGood(*delivery.entry)) {
        return std::nullopt;
    }
    // The count joins the surrounding batch: if that batch fails, the next draft's attempt is not
    // counted either.
    delivery.entry = journal.attemptedIn(batch, key, *delivery.entry);
    return delivery;
}

}  // namespace

InspirationDrafts::InspirationDrafts(std::shared_ptr<InspirationStore> store, std::shared_ptr<InspirationReads> reads)
    : store_(std::move(store)), reads_(std::move(reads)) {}

QCoro::Task<std::vector<Json>> InspirationDrafts::drafts() const {
    // Held until the read is back: the batch's copy of the journal, let go on the database worker, must
    // never be the last owner of the documents, a UI-thread object.
    const auto self = shared_from_this();
    // The drafts and the journal as one transaction saw them: a delivery settling meanwhile is either
    // wholly before the read or wholly after it.
    auto listing = store_->documents()->transaction([journal = store_->journal()](AccountDocumentTransaction& batch) {
        return std::pair(batch.list(inspiration_collections::drafts), journal->listIn(batch));
    });
    auto [drafts, entries] = co_await std::move(listing);
    QHash<QString, bool> rejectedByKey;
    for (const Json& entry : entries) {
        // Both fields are read without a fallback, so this relies on listIn giving a string key
        // and a boolean flag in the entries.
        rejectedByKey.insert(json::toQt(entry["key"].get<std::string>()), entry["rejected"].get<bool>());
    }
    for (Json& draft : drafts) {
        const QString key = saveKey(draftTextOf(draft, "localId").value_or(QString()));
        const auto found = rejectedByKey.constFind(key);
        // No entry gives "draft", an entry with rejected false gives "queued", and one with
        // rejected true gives "review". The state is set on the returned copy only and is worked
        // out anew at each listing.
        draft["syncState"] = found == rejectedByKey.constEnd() ? "draft" : (*found ? "review" : "queued");
    }
    co_return drafts;
}

QCoro::Task<std::optional<Json>> InspirationDrafts::draft(QString localId) const {
    auto reading = store_->documents()->get(inspiration_collections::drafts, localId);
    co_return co_await std::move(reading);
}

QMetaObject::Connection InspirationDrafts::watchDrafts(const QObject* context,
                                                           std::function<void()> onChange) const {
    // The journal is watched as well because syncState depends on it: queueing a draft adds an
    // entry without touching the draft document.
    return store_->documents()->watch({inspiration_collections::drafts, inspiration_collections::operations}, context,
                             std::move(onChange));
}

QCoro::Task<QString> InspirationDrafts::saveDraft(QString content, QString localId,
                                                      std::optional<InspirationRecord> record, QStringList tagIds,
                                                      QString title) const {
    auto self = shared_from_this();
    // The body captures self and copies of the arguments, so they last through the locked work
    // even if the caller lets go of this object meanwhile.
    auto saving = store_->journal()->exclusive<QString>(saveKey(localId), [self, content, localId, record, tagIds, title] {
        return self->saveDraftHeld(content, localId, record, tagIds, title);
    });
    co_return co_await std::move(saving);
}

QCoro::Task<> InspirationDrafts::queueDraft(QString localId) const {
    auto self = shared_from_this();
    auto queueing =
        store_->journal()->exclusive<void>(saveKey(localId), [self, localId] { return self->queueDraftHeld(localId); });
    co_await std::move(queueing);
}

// Returns the draft's journal entry, beginning one if there is none. The caller must hold the
// key's lock, since looking for an entry and beginning one are separate steps.
QCoro::Task<Json> InspirationDrafts::saveOperation(QString localId, Json draft) const {
    auto reading = store_->journal()->get(saveKey(localId));
    // An entry already there is returned untouched, so queueing twice keeps the first body and
    // does not begin a second save.
    if (std::optional<Json> existing = co_await std::move(reading)) {
        co_return *existing;
    }
    auto readingMetadata = reads_->cachedMetadata();
    const std::optional<InspirationMetadata> metadata = co_await std::move(readingMetadata);
    // The limit comes from the copy on the device, so queueing needs no request to the service;
    // the default applies until metadata has been stored once.
    const qint64 limit = metadata ? metadata->contentLimit() : inspirationDefaultContentLimit;
    const QString content = draftTextOf(draft, "content").value_or(QString());
    // The first check passes no earlier text. The source record is read only when the plain limit
    // is exceeded, for example when a 1200-character text meets a limit of 1000.
    if (!inspirationContentFits(content, limit, std::nullopt)) {
        // A record already longer than the limit may still be saved while its text is unchanged.
        auto readingSource = cachedDraftSource(draft);
        const std::optional<InspirationRecord> source = co_await std::move(readingSource);
        if (!inspirationContentFits(content, limit, source ? source->content() : std::nullopt)) {
            throw UserApiException(QStringLiteral("灵感正文最多 %1 个字符").arg(limit));
        }
    }
    // Copies the draft's fields into the entry, which is what delivery sends. The serverId is kept
    // here although it is not sent in the body, because delivery picks between creating and
    // updating from the entry alone.
    const Json body{{"title", draft.value("title", Json())},
                    {"content", draft.value("content", Json())},
                    {"recordedAt", draft.value("recordedAt", Json())},
                    {"tagIds", draft.value("tagIds", Json::array())},
                    {"serverId", draft.value("serverId", Json())}};
    const Json version = draft.value("version", Json());
    // A new inspiration has a null version and is begun without one; an edit carries the version
    // it was based on.
    auto beginning = store_->journal()->begin(saveKey(localId), QStringLiteral("save"), body,
                                     version.is_null() ? std::nullopt : std::optional(version));
    co_return co_await std::move(beginning);
}

QCoro::Task<InspirationRecord> InspirationDrafts::syncDraft(QString localId,
                                                                std::shared_ptr<CancelToken> cancelToken) const {
    // With no started delivery and no next draft, this is a single delivery that takes its own
    // lock and begins nothing after it.
    auto syncing = syncDraftThen(std::move(localId), std::move(cancelToken), nullptr, std::nullopt);
    DraftDelivered delivered = co_await std::move(syncing);
    co_return std::move(delivered.record);
}

QCoro::Task<DraftDelivered> InspirationDrafts::syncDraftThen(QString localId,
                                                                 std::shared_ptr<CancelToken> cancelToken,
                                                                 std::shared_ptr<StartedDraftDelivery> started,
                                                                 std::optional<QString> nextLocalId) const {
    auto self = shared_from_this();
    // A delivery begun for this very draft already owns the key, so the body runs directly instead
    // of asking for the same lock again.
    if (started && started->localId() == localId) {
        // The started delivery holds the key's lock until this call ends.
        auto syncing = syncDraftHeld(localId, cancelToken, std::move(started), nextLocalId);
        co_return co_await std::move(syncing);
    }
    // A delivery begun for another draft is of no use here, so this call gives up its share of it,
    // and of the lock it holds, before taking its own.
    started.reset();
    auto syncing = store_->journal()->exclusive<DraftDelivered>(
        saveKey(localId), [self, localId, cancelToken, nextLocalId] {
            return self->syncDraftHeld(localId, cancelToken, nullptr, nextLocalId);
        });
    co_return co_await std::move(syncing);
}

QCoro::Task<> InspirationDrafts::unlockRejectedDraft(QString localId,
                                                         std::optional<InspirationRecord> reviewed) const {
    auto self = shared_from_this();
    auto unlocking = store_->journal()->exclusive<void>(
        saveKey(localId), [self, localId, reviewed] { return self->unlockRejectedDraftHeld(localId, reviewed); });
    co_await std::move(unlocking);
}

// Finds the stored record a draft was based on. It answers only when the versions match: a draft
// at version 3 with a stored record at version 4 gives nullopt, because that text is not the one
// the edit began from.
QCoro::Task<std::optional<InspirationRecord>> InspirationDrafts::cachedDraftSource(Json draft) const {
    const std::optional<QString> serverId = draftTextOf(draft, "serverId");
    const Json version = draft.value("version", Json());
    // Drafts of new inspirations end here, as their serverId and version are null.
    if (!serverId || !version.is_number_integer()) {
        co_return std::nullopt;
    }
    auto reading = store_->documents()->get(inspiration_collections::records, *serverId);
    const std::optional<Json> stored = co_await std::move(reading);
    if (!stored) {
        co_return std::nullopt;
    }
    InspirationRecord record = InspirationRecord::fromJson(*stored);
    co_return record.version() == version.get<qint64>() ? std::optional(std::move(record)) : std::nullopt;
}

QCoro::Task<QString> InspirationDrafts::saveDraftHeld(QString content, QString localId,
                                                          std::optional<InspirationRecord> record, QStringList tagIds,
                                                          QString title) const {
    auto readingEntry = store_->journal()->get(saveKey(localId));
    // An entry holds a copy of the text that may already have been sent, so the draft must not
    // move away from it. Delivery or unlocking has to settle the entry first.
    if (co_await std::move(readingEntry)) {
        refuseDraft("请先恢复上次操作结果");
    }
    auto readingDraft = draft(localId);
    const std::optional<Json> existing = co_await std::move(readingDraft);
    if (record && record->deleted()) {
        refuseDraft("这条灵感已删除");
    }
    // Values already in the draft win over those of the record passed in. A draft begun at version
    // 3 and saved again with a record at version 5 still says 3, so the service is told which
    // version the edit started from. A stored null also wins, which keeps a new inspiration's
    // draft new.
    auto kept = [&](const char* key, Json fallback) {
        return existing && existing->contains(key) ? (*existing)[key] : fallback;
    };
    Json written = Json::object();
    written["localId"] = json::toStd(localId);
    written["serverId"] = kept("serverId", record ? Json(json::toStd(record->id())) : Json());
    written["version"] = kept("version", record ? Json(record->version()) : Json());
    written["title"] = json::toStd(title);
    written["content"] = json::toStd(content);
    written["tagIds"] = json::fromStringList(tagIds);
    // A new inspiration takes the time of its first save, in milliseconds; later saves keep it
    // through the existing draft.
    written["recordedAt"] =
        kept("recordedAt", record ? Json(record->recordedAt()) : Json(QDateTime::currentMSecsSinceEpoch()));
    auto storing = store_->documents()->put(inspiration_collections::drafts, localId, written);
    co_await std::move(storing);
    auto readingBack = draft(localId);
    const std::optional<Json> stored = co_await std::move(readingBack);
    // The draft is read back and compared as text before the save is reported, so a caller that
    // gets the id back knows the stored copy equals what was written.
    if (!stored || json::dump(*stored) != json::dump(written)) {
        throw DataFormatException(QStringLiteral("本机原稿保存未确认"), DataOperation::localDocument);
    }
    co_return localId;
}

QCoro::Task<> InspirationDrafts::queueDraftHeld(QString localId) const {
    auto reading = draft(localId);
    const std::optional<Json> draft = co_await std::move(reading);
    if (!draft) {
        refuseDraft("本机原稿不存在");
    }
    // Trimming is for the test only: text of spaces and line breaks is refused, while other text
    // is queued with its spacing intact.
    if (draftTextOf(*draft, "content").value_or(QString()).trimmed().isEmpty()) {
        refuseDraft("请填写正文");
    }
    auto recording = saveOperation(localId, *draft);
    co_await std::move(recording);
}

// Delivers one draft: counts the attempt, sends the entry's body, then commits the result or
// settles the failure. The key's lock must be held throughout, either by the caller's exclusive
// section or by the started delivery.
QCoro::Task<DraftDelivered> InspirationDrafts::syncDraftHeld(QString localId,
                                                                 std::shared_ptr<CancelToken> cancelToken,
                                                                 std::shared_ptr<StartedDraftDelivery> started,
                                                                 std::optional<QString> nextLocalId) const {
    const QString key = saveKey(localId);
    DraftDelivery delivery;
    if (started) {
        // The commit before this one read the draft and entry and counted the attempt, so nothing
        // is read or counted again.
        delivery = DraftDelivery{std::move(started->draft_), std::move(started->entry_)};
    } else {
        // A queued draft is read, and its attempt counted, in one transaction before anything is sent.
        auto starting =
            store_->documents()->transaction([journal = store_->journal(), key, localId](AccountDocumentTransaction& batch) {
                DraftDelivery found = readDeliveryIn(batch, *journal, key, localId);
                // A refused entry is returned without counting an attempt, since it is turned away
                // below before anything is sent.
                if (found.entry && !refusedForGood(*found.entry)) {
                    found.entry = journal->attemptedIn(batch, key, *found.entry);
                }
                return found;
            });
        delivery = co_await std::move(starting);
    }
    const std::optional<Json>& draft = delivery.draft;
    if (!draft) {
        refuseDraft("本机原稿不存在");
    }
    if (!delivery.entry) {
        // A draft that was never queued gets its entry now.
        auto recording = saveOperation(localId, *draft);
        const Json recorded = co_await std::move(recording);
        // The attempt is recorded before the request goes out, as it is for a draft that was
        // queued earlier.
        auto counting = store_->journal()->attempted(key, recorded);
        delivery.entry = co_await std::move(counting);
    }
    Json entry = std::move(*delivery.entry);
    if (refusedForGood(entry)) {
        refuseDraft("请先核对最新状态再修改原稿");
    }
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and
    // settled after the try block.
    std::exception_ptr failure;
    std::optional<DraftDelivered> delivered;
    try {
        // The request is built from the entry and not from the draft, so a repeated delivery sends
        // the body that was queued.
        Json body = entry["body"];
        const std::optional<QString> serverId = draftTextOf(body, "serverId");
        body["requestId"] = entry["requestId"];
        body.erase("serverId");
        UserApiRequest request{.body = body, .cancelToken = cancelToken};
        QString method = QStringLiteral("POST");
        QString path = QStringLiteral("/inspirations");
        // A draft with serverId "42" and version 3 is sent as PUT /inspirations/42?version=3; one
        // without a serverId is sent as POST /inspirations.
        if (serverId) {
            method = QStringLiteral("PUT");
            path += QLatin1Char('/') + apiPathSegment(*serverId);
            request.query = {{QStringLiteral("version"), json::dump(entry.value("version", Json()))}};
        }
        auto sending = store_->request(method, path, std::move(request));
        const InspirationRecord record = InspirationRecord::fromJson(co_await std::move(sending));
        // The answer is checked before the commit, so one for a deleted or different record goes
        // to the failure path with the draft still stored.
        if (record.deleted() || (serverId && record.id() != *serverId)) {
            refuseDraftFormat("保存回执身份或状态不一致，原请求已保留");
        }
        // The next draft's key is taken before the commit that may begin its delivery; a key in use
        // (its draft being edited, say) leaves that draft to its own delivery.
        std::shared_ptr<StartedDraftDelivery> next;
        if (nextLocalId && *nextLocalId != localId) {
            try {
                next = std::make_shared<StartedDraftDelivery>(*nextLocalId, store_->journal()->acquire(saveKey(*nextLocalId)));
            } catch (const UserApiException&) {
            }
        }
        // Only the id travels into the batch; the object holding the next key's lock stays with
        // this coroutine.
        std::optional<QString> aheadId = next ? std::optional(next->localId()) : std::nullopt;
        // Caching the record, completing the entry and removing the draft share one transaction.
        // Split up, an interruption could leave a delivered draft still queued, or an entry whose
        // draft is gone.
        auto finishing = store_->documents()->transaction([journal = store_->journal(), key, entry, localId, draft = *draft,
                                                  aheadId = std::move(aheadId),
                                                  arriving = record.json()](AccountDocumentTransaction& batch) {
            Json kept = InspirationStore::cacheRecordIn(batch, arriving);
            journal->completeIn(batch, key, entry);
            // The draft is removed only if it still equals the copy read at the start. Otherwise
            // the throw abandons the whole batch, so the entry is not completed either.
            if (!batch.removeIfUnchanged(inspiration_collections::drafts, localId, draft)) {
                refuseDraftFormat("本机原稿已变化，不能覆盖");
            }
            std::optional<DraftDelivery> ahead =
                aheadId ? startAheadIn(batch, *journal, saveKey(*aheadId), *aheadId) : std::nullopt;
            return std::pair(std::move(kept), std::move(ahead));
        });
        auto [kept, ahead] = co_await std::move(finishing);
        // The batch can begin a next delivery only when its id was passed in, so next is not null
        // here.
        if (ahead) {
            next->draft_ = std::move(*ahead->draft);
            next->entry_ = std::move(*ahead->entry);
        } else {
            // The next draft was missing, unqueued, refused or unreadable, so its key is released
            // for others to use.
            next.reset();
        }
        delivered.emplace(DraftDelivered{InspirationRecord::fromJson(kept), std::move(next)});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The return below needs settleFailure to end by throwing, since delivered is empty after
        // a failure.
        auto settling = store_->settleFailure(key, entry, failure);
        co_await std::move(settling);
    }
    co_return std::move(*delivered);
}

QCoro::Task<> InspirationDrafts::unlockRejectedDraftHeld(QString localId,
                                                             std::optional<InspirationRecord> reviewed) const {
    const QString key = saveKey(localId);
    auto readingEntry = store_->journal()->get(key);
    const std::optional<Json> entry = co_await std::move(readingEntry);
    auto readingDraft = draft(localId);
    std::optional<Json> draft = co_await std::move(readingDraft);
    // Only a refused entry can be unlocked. One still pending may have reached the service, so it
    // has to be delivered first.
    if (!entry || (*entry)["rejected"] != Json(true) || !draft) {
        refuseDraft("请先恢复上次操作结果");
    }
    // The results are dropped because both reads also store what they fetch; the next queueing
    // then checks the text against the fresh limit.
    auto refreshingMetadata = reads_->metadata();
    co_await std::move(refreshingMetadata);
    auto refreshingTags = reads_->tags();
    co_await std::move(refreshingTags);
    if (const std::optional<QString> serverId = draftTextOf(*draft, "serverId")) {
        auto loading = reads_->get(*serverId);
        const InspirationRecord fresh = co_await std::move(loading);
        // The user must have looked at the record as it stands now. If version 5 was reviewed and
        // the service answers with 6, this refuses and leaves the draft and its entry as they
        // were.
        if (!reviewed || reviewed->id() != fresh.id() || reviewed->version() != fresh.version()) {
            refuseDraft("记录已变化，请重新核对，原稿已保留");
        }
        if (fresh.deleted()) {
            refuseDraft("记录已删除，原稿仍保留在本机");
        }
        (*draft)["version"] = fresh.version();
    }
    // The draft takes the fresh version in the same transaction that closes the refused entry. A
    // draft moved from version 3 to 5 is then queued as a new entry and sent with version=5.
    auto finishing = store_->documents()->transaction(
        [journal = store_->journal(), key, entry = *entry, localId, draft = *draft](AccountDocumentTransaction& batch) {
            batch.put(inspiration_collections::drafts, localId, draft);
            journal->completeIn(batch, key, entry);
        });
    co_await std::move(finishing);
}

}  // namespace verdane
