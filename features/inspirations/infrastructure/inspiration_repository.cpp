/*
 * Serves inspiration pages, records, tags and metadata either from the service or, for cached
 * reads, from the account's local documents. A fresh answer is checked or parsed first, then
 * stored, then returned, so a malformed one throws before it can replace the stored copy. Records
 * pass through a version rule on their way to disk, while pages, tags and metadata simply
 * overwrite their previous copy. Journaled writes share the same document store, and settleFailure
 * decides what a failed one leaves behind in the journal.
 */
#include "features/inspirations/infrastructure/inspiration_repository.h"

#include "core/database/account_document_store.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api.h"
#include "core/network/http/http_client.h"
#include "core/network/api/pending_operation_store.h"

namespace verdane {
namespace {

// An array repeats its name once per element, so {"tag": ["a", "b"]} becomes tag=a and tag=b, and
// an empty array adds no parameter. Array elements must be strings, because get<std::string>
// throws on anything else.
QueryParameters inspirationQueryParameters(const Json& query) {
    QueryParameters parameters;
    for (const auto& [key, value] : query.items()) {
        const QString name = json::toQt(key);
        if (value.is_array()) {
            for (const Json& element : value) {
                parameters.append({name, json::toQt(element.get<std::string>())});
            }
        } else if (value.is_boolean()) {
            parameters.append({name, value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false")});
        } else if (value.is_string()) {
            parameters.append({name, json::toQt(value.get<std::string>())});
        } else {
            // Numbers end up here and are sent as their JSON text, for example 20 as "20".
            parameters.append({name, json::dump(value)});
        }
    }
    return parameters;
}

[[noreturn]] void refusePage() {
    throw DataFormatException(QStringLiteral("灵感分页响应无效"), DataOperation::inspirationRecord);
}

// Returns the whole page with its other fields intact. A missing content is handed to objectList
// as null, so that helper decides about it just as it does for a value of the wrong type; last
// must be a real boolean, since paging depends on it.
Json checkedPage(const Json& data) {
    Json page = objectJson(data);
    const auto content = page.find("content");
    objectList(content == page.end() ? Json() : *content);
    const auto last = page.find("last");
    if (last == page.end() || !last->is_boolean()) {
        refusePage();
    }
    return page;
}

}  // namespace

// The journal is built from the member documents_, because the parameter has already been moved
// from; this relies on documents_ being declared before journal_ in the class.
InspirationRepository::InspirationRepository(std::shared_ptr<UserApi> api,
                                             std::shared_ptr<AccountDocumentStore> documents,
                                             std::shared_ptr<AiInvocations> agents)
    : api_(std::move(api)),
      documents_(std::move(documents)),
      agents_(std::move(agents)),
      journal_(std::make_shared<PendingOperationStore>(documents_, inspiration_collections::operations)) {}

// Encoding the pair as a JSON array keeps the boundary between the parts: ("ab", "c") and ("a",
// "bc") give different keys, where plain concatenation would merge two accounts.
QString InspirationRepository::ownerKey(const QString& baseUrl, const QString& userId) {
    return json::dump(Json::array({json::toStd(baseUrl), json::toStd(userId)}));
}

std::shared_ptr<InspirationRepository> InspirationRepository::make(std::shared_ptr<HttpClient> client, QString userId,
                                                                   std::shared_ptr<AppDatabase> database,
                                                                   std::shared_ptr<AiInvocations> agents) {
    // The owner key has to be computed first, since client and userId are moved into the UserApi
    // below.
    auto documents =
        std::make_shared<AccountDocumentStore>(std::move(database), ownerKey(client->options().baseUrl, userId));
    return std::make_shared<InspirationRepository>(std::make_shared<UserApi>(std::move(client), std::move(userId)),
                                                   std::move(documents), std::move(agents));
}

QCoro::Task<Json> InspirationRepository::list(InspirationListRequest request, bool cached) const {
    // Answers arrive after the page that asked may have let the repository go.
    const auto self = shared_from_this();
    const QString key = request.cacheKey();
    if (cached) {
        auto reading = documents_->get(inspiration_collections::reads, key);
        std::optional<Json> stored = co_await std::move(reading);
        // A query that was never stored reads as an empty final page, so offline callers see an
        // end of the list and not an error.
        co_return stored ? *stored : Json{{"content", Json::array()}, {"last", true}};
    }
    auto loading = api_->get(QStringLiteral("/inspirations"), inspirationQueryParameters(request.queryObject()));
    const Json page = checkedPage(co_await std::move(loading));
    auto storing = documents_->put(inspiration_collections::reads, key, page);
    co_await std::move(storing);
    co_return page;
}

// Cached and fresh reads share the same checks. Only a fresh record is written back, and the
// result may then be a newer stored version than the one the service just sent.
QCoro::Task<InspirationRecord> InspirationRepository::get(QString id, bool cached) const {
    const auto self = shared_from_this();
    std::optional<Json> found;
    if (cached) {
        auto reading = documents_->get(inspiration_collections::records, id);
        found = co_await std::move(reading);
    } else {
        auto loading = api_->get(QStringLiteral("/inspirations/") + apiPathSegment(id));
        Json data = co_await std::move(loading);
        // A null answer leaves found empty and so ends in the same exception as a cache miss.
        if (!data.is_null()) {
            found = std::move(data);
        }
    }
    if (!found) {
        throw UserApiException(QStringLiteral("这条记录尚未下载到本机"));
    }
    InspirationRecord record = InspirationRecord::fromJson(*found);
    // Checked before caching, because cacheRecordIn files a record under the id it carries, not
    // under the id that was asked for.
    if (record.id() != id) {
        throw DataFormatException(QStringLiteral("灵感响应身份不一致"), DataOperation::inspirationRecord);
    }
    if (cached) {
        co_return record;
    }
    auto caching = cacheRecord(std::move(record));
    co_return co_await std::move(caching);
}

// The read and the write share one batch, so the comparison holds when the write happens. With
// version 7 stored, an arriving 5 is dropped and 7 is returned; an arriving 7 or 8 is written. The
// arriving JSON must carry a string inspirationId and an integer version.
Json InspirationRepository::cacheRecordIn(AccountDocumentTransaction& batch, const Json& arriving) {
    const QString id = json::toQt(arriving["inspirationId"].get<std::string>());
    std::optional<Json> stored;
    try {
        stored = batch.get(inspiration_collections::records, id);
    } catch (const DataFormatException& error) {
        // A format error of the local document itself counts as nothing stored, so the arriving
        // record replaces it; other format errors propagate.
        if (error.operation() != DataOperation::localDocument) {
            throw;
        }
    }
    if (stored && stored->is_object()) {
        const auto storedId = stored->find("inspirationId");
        const auto storedVersion = stored->find("version");
        // A stored document with a missing or different id, or without an integer version, cannot
        // win and is overwritten.
        if (storedId != stored->end() && *storedId == arriving["inspirationId"] && storedVersion != stored->end() &&
            storedVersion->is_number_integer() && storedVersion->get<qint64>() > arriving["version"].get<qint64>()) {
            return *stored;
        }
    }
    batch.put(inspiration_collections::records, id, arriving);
    return arriving;
}

QCoro::Task<InspirationRecord> InspirationRepository::cacheRecord(InspirationRecord record) const {
    auto writing = documents_->transaction(
        [arriving = record.json()](AccountDocumentTransaction& batch) { return cacheRecordIn(batch, arriving); });
    const Json kept = co_await std::move(writing);
    co_return InspirationRecord::fromJson(kept);
}

// The cached list is empty when nothing was stored, so callers cannot tell that from an account
// without tags.
QCoro::Task<std::vector<InspirationTag>> InspirationRepository::tags(bool cached) const {
    const auto self = shared_from_this();
    std::vector<InspirationTag> tags;
    if (cached) {
        auto reading = documents_->get(inspiration_collections::reads, QStringLiteral("tags"));
        const std::optional<Json> stored = co_await std::move(reading);
        if (stored) {
            const auto items = stored->find("items");
            for (const Json& element : objectList(items == stored->end() ? Json() : *items)) {
                tags.push_back(InspirationTag::fromJson(element));
            }
        }
        co_return tags;
    }
    auto loading = api_->get(QStringLiteral("/inspirations/tags"));
    const std::vector<Json> elements = objectList(co_await std::move(loading));
    Json items = Json::array();
    // Each element is parsed before anything is stored, so one bad tag throws and the earlier list
    // stays. The raw elements are kept, which lets the cached path parse them with the same
    // fromJson.
    for (const Json& element : elements) {
        tags.push_back(InspirationTag::fromJson(element));
        items.push_back(element);
    }
    auto storing = documents_->put(inspiration_collections::reads, QStringLiteral("tags"), Json{{"items", items}});
    co_await std::move(storing);
    co_return tags;
}

QCoro::Task<InspirationMetadata> InspirationRepository::metadata() const {
    const auto self = shared_from_this();
    auto loading = api_->get(QStringLiteral("/inspirations/metadata"));
    InspirationMetadata metadata = InspirationMetadata::fromJson(objectJson(co_await std::move(loading)));
    // The fixed keys "metadata" and "tags" share this collection with the list pages, so a
    // request's cacheKey must never equal either of them.
    auto storing = documents_->put(inspiration_collections::reads, QStringLiteral("metadata"), metadata.json());
    co_await std::move(storing);
    co_return metadata;
}

// Never contacts the service; nullopt means no metadata has been stored yet.
QCoro::Task<std::optional<InspirationMetadata>> InspirationRepository::cachedMetadata() const {
    auto reading = documents_->get(inspiration_collections::reads, QStringLiteral("metadata"));
    const std::optional<Json> stored = co_await std::move(reading);
    co_return stored ? std::optional(InspirationMetadata::fromJson(*stored)) : std::nullopt;
}

QCoro::Task<bool> InspirationRepository::pinnedCollapsed() const {
    auto reading = documents_->get(inspiration_collections::preferences, QStringLiteral("pinned"));
    const std::optional<Json> stored = co_await std::move(reading);
    // Only a stored boolean true counts as collapsed; a missing document, another shape or another
    // value reads as expanded.
    co_return stored && stored->is_object() && stored->value("collapsed", Json()) == Json(true);
}

QCoro::Task<> InspirationRepository::setPinnedCollapsed(bool collapsed) const {
    auto storing =
        documents_->put(inspiration_collections::preferences, QStringLiteral("pinned"), Json{{"collapsed", collapsed}});
    co_await std::move(storing);
}

QCoro::Task<std::vector<Json>> InspirationRepository::pendingWrites() const {
    auto listing = journal_->list();
    co_return co_await std::move(listing);
}

// Never returns normally: the caller's failure is thrown again once the journal has been updated.
QCoro::Task<> InspirationRepository::settleFailure(QString key, Json entry, std::exception_ptr failure) const {
    // The refusal is copied out of the handler because co_await is not allowed inside a catch
    // block.
    std::optional<UserApiException> refusal;
    try {
        std::rethrow_exception(failure);
    } catch (const UserApiException& error) {
        // Replays carry the same request id, so a service that applied an
        // earlier attempt answers its result: a final refusal is final on any attempt.
        if (definiteSaveRejection(error)) {
            refusal = error;
        }
    } catch (...) {
    }
    if (refusal) {
        auto marking = journal_->rejected(key, entry, *refusal);
        co_await std::move(marking);
    }
    std::rethrow_exception(failure);
}

}  // namespace verdane
