/*
 * Carries out pin, delete and tag changes as journaled requests. A write is recorded under a key,
 * its attempt is counted, the request is built from the recorded entry, and the entry is completed
 * once the answer has been checked. A failure goes through the store's settleFailure and reaches
 * the caller, with the entry still in the journal. While an entry exists its key accepts no new
 * write, so it must first be replayed with recoverSimple or, if rejected, dropped with
 * releaseRejectedSimple. The public methods take the key's lock, directly or through simpleWrite,
 * and the Held bodies rely on it.
 */
#include "features/inspirations/infrastructure/inspiration_simple_writes.h"

#include "core/database/account_document_store.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api.h"
#include "core/network/api/pending_operation_store.h"
#include "features/inspirations/infrastructure/inspiration_reads.h"
#include "features/inspirations/infrastructure/inspiration_store.h"

namespace verdane {
namespace {

[[noreturn]] void refuseWrite(const char* message) { throw UserApiException(QString::fromUtf8(message)); }

[[noreturn]] void refuseWriteFormat(const char* message) {
    throw DataFormatException(QString::fromUtf8(message), DataOperation::inspirationRecord);
}

// The versioned flag says whether the entry's version is sent as a query parameter; creating a tag
// is the one request that turns it off.
struct SimpleRequest {
    QString method;
    QString path;
    Json body;
    bool versioned = true;
};

// The kind may come from a stored entry, so it is checked before use. For tag-save the id selects
// the request: none gives POST /inspirations/tags, while "t1" gives PUT /inspirations/tags/t1.
SimpleRequest simpleRequestOf(const QString& kind, const std::optional<QString>& id, const Json& body,
                              const Json& requestId) {
    const bool needsId =
        kind == QLatin1String("pin") || kind == QLatin1String("delete") || kind == QLatin1String("tag-delete");
    if (kind != QLatin1String("pin") && kind != QLatin1String("delete") && kind != QLatin1String("tag-save") &&
        kind != QLatin1String("tag-delete")) {
        refuseWriteFormat("本机操作类型无法识别");
    }
    // Guards the id dereferences below; tag-save is exempt because a new tag has no id yet.
    if (needsId && !id) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    if (kind == QLatin1String("pin")) {
        return {QStringLiteral("PUT"), QStringLiteral("/inspirations/") + apiPathSegment(*id) + QStringLiteral("/pin"),
                Json{{"requestId", requestId}, {"pinned", body.value("pinned", Json())}}};
    }
    if (kind == QLatin1String("delete")) {
        return {QStringLiteral("DELETE"), QStringLiteral("/inspirations/") + apiPathSegment(*id),
                Json{{"requestId", requestId}}};
    }
    if (kind == QLatin1String("tag-delete")) {
        return {QStringLiteral("DELETE"), QStringLiteral("/inspirations/tags/") + apiPathSegment(*id),
                Json{{"requestId", requestId}}};
    }
    const Json payload{{"requestId", requestId}, {"name", body.value("name", Json())}};
    if (!id) {
        return {QStringLiteral("POST"), QStringLiteral("/inspirations/tags"), payload, false};
    }
    return {QStringLiteral("PUT"), QStringLiteral("/inspirations/tags/") + apiPathSegment(*id), payload};
}

}  // namespace

InspirationSimpleWrites::InspirationSimpleWrites(std::shared_ptr<InspirationStore> store,
                                                 std::shared_ptr<InspirationReads> reads)
    : store_(std::move(store)), reads_(std::move(reads)) {}

// An empty kind means replay whatever is recorded under the key. The lock spans the whole write,
// from reading the entry to settling it, so two callers cannot both begin or send under one key.
QCoro::Task<Json> InspirationSimpleWrites::simpleWrite(QString key, std::optional<QString> kind, Json body,
                                                     std::optional<qint64> version) const {
    auto self = shared_from_this();
    auto writing = store_->journal()->exclusive<Json>(
        key, [self, key, kind, body, version] { return self->simpleWriteHeld(key, kind, body, version); });
    co_return co_await std::move(writing);
}

// Locks "pin-intent:" plus the id, not the "pin:" key, because the inner release, replay and write
// calls each lock "pin:" themselves. This serialises the whole sequence for one inspiration
// without holding the lock those calls need.
QCoro::Task<InspirationRecord> InspirationSimpleWrites::setPinned(QString id, qint64 version, bool pinned) const {
    auto self = shared_from_this();
    auto pinning = store_->journal()->exclusive<InspirationRecord>(
        QStringLiteral("pin-intent:") + id,
        [self, id, version, pinned] { return self->setPinnedHeld(id, version, pinned); });
    co_return co_await std::move(pinning);
}

QCoro::Task<> InspirationSimpleWrites::deleteRecord(InspirationRecord record) const {
    auto writing = simpleWrite(QStringLiteral("delete:") + record.id(), QStringLiteral("delete"),
                               Json{{"id", json::toStd(record.id())}}, record.version());
    co_await std::move(writing);
}

QCoro::Task<> InspirationSimpleWrites::saveTag(QString name, std::optional<InspirationTag> tag) const {
    // Refused before the journal is touched, so no entry is left to recover.
    if (tag && tag->builtin()) {
        refuseWrite("内置标签不可修改");
    }
    // Every new tag uses the key "tag:new", so a second creation is refused while an earlier one
    // is unsettled. The null id in the body is what later selects the creating request.
    auto writing =
        simpleWrite(QStringLiteral("tag:") + (tag ? tag->id() : QStringLiteral("new")), QStringLiteral("tag-save"),
                    Json{{"id", tag ? Json(json::toStd(tag->id())) : Json()}, {"name", json::toStd(name)}},
                    tag ? std::optional(tag->version()) : std::nullopt);
    co_await std::move(writing);
}

QCoro::Task<> InspirationSimpleWrites::deleteTag(InspirationTag tag) const {
    if (tag.builtin()) {
        refuseWrite("内置标签不可删除");
    }
    // Shares its key with saveTag for the same tag, so a rename and a deletion cannot be
    // outstanding together.
    auto writing = simpleWrite(QStringLiteral("tag:") + tag.id(), QStringLiteral("tag-delete"),
                               Json{{"id", json::toStd(tag.id())}}, tag.version());
    co_await std::move(writing);
}

// The empty body and version are placeholders: the request is rebuilt from the recorded entry, and
// without one the call is refused.
QCoro::Task<Json> InspirationSimpleWrites::recoverSimple(QString key) const {
    auto replaying = simpleWrite(key, std::nullopt, Json::object(), std::nullopt);
    co_return co_await std::move(replaying);
}

QCoro::Task<> InspirationSimpleWrites::releaseRejectedSimple(QString key) const {
    auto self = shared_from_this();
    auto releasing = store_->journal()->exclusive<void>(key, [self, key] { return self->releaseRejectedSimpleHeld(key); });
    co_await std::move(releasing);
}

// Must run under the key's lock. A kind with no entry begins one, no kind with an entry replays
// it, and the other two combinations are refused.
QCoro::Task<Json> InspirationSimpleWrites::simpleWriteHeld(QString key, std::optional<QString> kind, Json body,
                                                         std::optional<qint64> version) const {
    auto reading = store_->journal()->get(key);
    std::optional<Json> entry = co_await std::move(reading);
    if (!entry) {
        if (!kind) {
            refuseWrite("没有待恢复操作");
        }
        auto beginning = store_->journal()->begin(key, *kind, body, version ? std::optional<Json>(*version) : std::nullopt);
        entry = co_await std::move(beginning);
    } else if (kind) {
        refuseWrite("请先恢复上次操作结果");
    }
    // A rejected entry is not sent again; it has to be released first.
    if ((*entry)["rejected"] == Json(true)) {
        refuseWrite("操作已被拒绝，请先核对最新状态");
    }
    // The attempt is recorded before the request leaves, and the updated entry is the one used for
    // sending, completing or settling.
    auto counting = store_->journal()->attempted(key, *entry);
    Json attempted = co_await std::move(counting);
    // Kept for after the try block, since settling has to co_await and a catch handler cannot.
    std::exception_ptr failure;
    Json data;
    try {
        // Built from the recorded body and requestId, not from the parameters, so a first attempt
        // and a replay send the same request.
        const Json& stored = objectJson(attempted["body"]);
        const auto idField = stored.find("id");
        const std::optional<QString> id = idField != stored.end() && idField->is_string()
                                              ? std::optional(json::toQt(idField->get<std::string>()))
                                              : std::nullopt;
        const QString storedKind = json::toQt(attempted["kind"].get<std::string>());
        const SimpleRequest request = simpleRequestOf(storedKind, id, stored, attempted["requestId"]);
        UserApiRequest arguments{.body = request.body};
        if (request.versioned && attempted.contains("version")) {
            arguments.query = {{QStringLiteral("version"), json::dump(attempted["version"])}};
        }
        auto sending = store_->request(request.method, request.path, std::move(arguments));
        data = co_await std::move(sending);
        if (storedKind == QLatin1String("pin") || storedKind == QLatin1String("delete")) {
            const InspirationRecord record = InspirationRecord::fromJson(data);
            const bool pin = storedKind == QLatin1String("pin");
            // The answer must show the change: a pin needs a record that is not deleted and has a
            // pinnedAt field, even if null, while a delete needs one marked deleted. The id is
            // present here because simpleRequestOf throws without it for both kinds.
            if (record.id() != *id || record.deleted() == pin || (pin && !record.json().contains("pinnedAt"))) {
                // Thrown as a format error, not a UserApiException, so settleFailure does not mark
                // the entry rejected and it can still be replayed.
                refuseWriteFormat("服务器响应格式不正确");
            }
            // Cached before the entry is completed: if caching fails, the entry remains and a
            // replay can fetch the result again.
            auto caching = store_->cacheRecord(record);
            co_await std::move(caching);
        } else if (storedKind == QLatin1String("tag-save")) {
            // A tag answer is only checked here, not stored; for a new tag there is no id to
            // compare.
            const InspirationTag tag = InspirationTag::fromJson(data);
            if (id && tag.id() != *id) {
                refuseWriteFormat("标签回执身份不一致");
            }
        }
        auto completing = store_->journal()->complete(key, attempted);
        co_await std::move(completing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // This call always throws, so the return below is reached only after success.
        auto settling = store_->settleFailure(key, attempted, failure);
        co_await std::move(settling);
    }
    co_return data;
}

// Settles any earlier pin write before sending this one. If a pin to true is pending and false is
// now asked for, the replay returns a pinned record, which does not match, so the version is
// reloaded and a second write follows. If the replay throws, the new write is not sent.
QCoro::Task<InspirationRecord> InspirationSimpleWrites::setPinnedHeld(QString id, qint64 version, bool pinned) const {
    const QString key = QStringLiteral("pin:") + id;
    qint64 knownVersion = version;
    auto reading = store_->journal()->get(key);
    const std::optional<Json> entry = co_await std::move(reading);
    if (entry) {
        if ((*entry)["rejected"] == Json(true)) {
            auto releasing = releaseRejectedSimple(key);
            co_await std::move(releasing);
        } else {
            auto replaying = recoverSimple(key);
            const InspirationRecord replayed = InspirationRecord::fromJson(co_await std::move(replaying));
            if (replayed.pinned() == pinned) {
                co_return replayed;
            }
        }
        // The caller's version may predate the write just replayed or the state that caused the
        // rejection, so the current one is loaded.
        auto loading = reads_->get(id);
        knownVersion = (co_await std::move(loading)).version();
    }
    auto writing =
        simpleWrite(key, QStringLiteral("pin"), Json{{"id", json::toStd(id)}, {"pinned", pinned}}, knownVersion);
    co_return InspirationRecord::fromJson(co_await std::move(writing));
}

// Only a rejected entry can be dropped this way; a pending one may already have taken effect and
// must be replayed. The reloads come first, so if one fails the entry stays and the release can be
// repeated.
QCoro::Task<> InspirationSimpleWrites::releaseRejectedSimpleHeld(QString key) const {
    auto reading = store_->journal()->get(key);
    const std::optional<Json> entry = co_await std::move(reading);
    if (!entry || (*entry)["rejected"] != Json(true)) {
        refuseWrite("请先恢复上次操作结果");
    }
    auto refreshingMetadata = reads_->metadata();
    co_await std::move(refreshingMetadata);
    auto refreshingTags = reads_->tags();
    co_await std::move(refreshingTags);
    const QString kind = json::toQt((*entry)["kind"].get<std::string>());
    const Json& body = (*entry)["body"];
    // Pin and delete concern a single record, which is reloaded as well; tag kinds need only the
    // refreshes above.
    if ((kind == QLatin1String("delete") || kind == QLatin1String("pin")) && body.contains("id") &&
        body["id"].is_string()) {
        auto loading = reads_->get(json::toQt(body["id"].get<std::string>()));
        co_await std::move(loading);
    }
    auto completing = store_->journal()->complete(key, *entry);
    co_await std::move(completing);
}

}  // namespace verdane
