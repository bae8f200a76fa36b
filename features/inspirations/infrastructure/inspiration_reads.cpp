/*
 * Fetches inspirations, tags and limits from the service and keeps a copy on the device. A fresh
 * read loads the answer, checks or parses it, and only then stores it, so an answer that fails the
 * check leaves the earlier copy in place. A cached read uses the same document keys and makes no
 * request. Apart from these, the pinned section's fold lives only on the device, and pending
 * writes are listed straight from the journal.
 */
#include "features/inspirations/infrastructure/inspiration_reads.h"

#include "core/database/account_document_store.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api.h"
#include "core/network/api/pending_operation_store.h"
#include "features/inspirations/infrastructure/inspiration_store.h"

namespace verdane {
namespace {

// Turns a JSON object into query parameters. An array repeats its name, so {"tag": ["a", "b"],
// "size": 20} becomes tag=a, tag=b and size=20, and an empty array adds nothing.
QueryParameters inspirationQueryParameters(const Json& query) {
    QueryParameters parameters;
    for (const auto& [key, value] : query.items()) {
        const QString name = json::toQt(key);
        if (value.is_array()) {
            // Array elements must be strings; another type makes get throw.
            for (const Json& element : value) {
                parameters.append({name, json::toQt(element.get<std::string>())});
            }
        } else if (value.is_boolean()) {
            parameters.append({name, value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false")});
        } else if (value.is_string()) {
            // Strings are handled apart from the fallback below because dump would put quotation
            // marks around them.
            parameters.append({name, json::toQt(value.get<std::string>())});
        } else {
            parameters.append({name, json::dump(value)});
        }
    }
    return parameters;
}

[[noreturn]] void refusePage() {
    throw DataFormatException(QStringLiteral("灵感分页响应无效"), DataOperation::inspirationRecord);
}

Json checkedPage(const Json& data) {
    Json page = objectJson(data);
    const auto content = page.find("content");
    // The returned list is not used; the call is here for its check of the content.
    objectList(content == page.end() ? Json() : *content);
    const auto last = page.find("last");
    // The flag must be a real boolean: a page without it, or with the string "true", is refused.
    if (last == page.end() || !last->is_boolean()) {
        refusePage();
    }
    return page;
}

}  // namespace

InspirationReads::InspirationReads(std::shared_ptr<InspirationStore> store) : store_(std::move(store)) {}

QCoro::Task<Json> InspirationReads::list(InspirationListRequest request, bool cached) const {
    // Answers arrive after the page that asked may have let the reads go.
    const auto self = shared_from_this();
    // Fresh and cached reads share this key, so a cached read finds only a page stored for a
    // request with the same key.
    const QString key = request.cacheKey();
    if (cached) {
        auto reading = store_->documents()->get(inspiration_collections::reads, key);
        std::optional<Json> stored = co_await std::move(reading);
        // A page that was never stored reads as an empty last page, so the caller sees the end of
        // the list instead of an error.
        co_return stored ? *stored : Json{{"content", Json::array()}, {"last", true}};
    }
    auto loading = store_->get(QStringLiteral("/inspirations"), inspirationQueryParameters(request.queryObject()));
    const Json page = checkedPage(co_await std::move(loading));
    auto storing = store_->documents()->put(inspiration_collections::reads, key, page);
    co_await std::move(storing);
    co_return page;
}

QCoro::Task<InspirationRecord> InspirationReads::get(QString id, bool cached) const {
    const auto self = shared_from_this();
    std::optional<Json> found;
    if (cached) {
        auto reading = store_->documents()->get(inspiration_collections::records, id);
        found = co_await std::move(reading);
    } else {
        auto loading = store_->get(QStringLiteral("/inspirations/") + apiPathSegment(id));
        Json data = co_await std::move(loading);
        // A null answer is treated like a record missing from the device and ends in the same
        // refusal below.
        if (!data.is_null()) {
            found = std::move(data);
        }
    }
    if (!found) {
        throw UserApiException(QStringLiteral("这条记录尚未下载到本机"));
    }
    InspirationRecord record = InspirationRecord::fromJson(*found);
    // Checked before caching, so an answer carrying another record's id is never stored by this
    // read.
    if (record.id() != id) {
        throw DataFormatException(QStringLiteral("灵感响应身份不一致"), DataOperation::inspirationRecord);
    }
    if (cached) {
        co_return record;
    }
    // The caller gets the record that cacheRecord returns, not the one that arrived.
    auto caching = store_->cacheRecord(std::move(record));
    co_return co_await std::move(caching);
}

QCoro::Task<std::vector<InspirationTag>> InspirationReads::tags(bool cached) const {
    const auto self = shared_from_this();
    std::vector<InspirationTag> tags;
    if (cached) {
        auto reading = store_->documents()->get(inspiration_collections::reads, QStringLiteral("tags"));
        const std::optional<Json> stored = co_await std::move(reading);
        // With nothing stored the result is an empty list, which looks the same as an account
        // without tags.
        if (stored) {
            const auto items = stored->find("items");
            for (const Json& element : objectList(items == stored->end() ? Json() : *items)) {
                tags.push_back(InspirationTag::fromJson(element));
            }
        }
        co_return tags;
    }
    auto loading = store_->get(QStringLiteral("/inspirations/tags"));
    const std::vector<Json> elements = objectList(co_await std::move(loading));
    Json items = Json::array();
    for (const Json& element : elements) {
        // Each element is parsed before the list is stored, so one that cannot be parsed ends the
        // read with the old copy untouched. The raw element is what gets kept.
        tags.push_back(InspirationTag::fromJson(element));
        items.push_back(element);
    }
    // The list is wrapped in an object under "items", which the cached branch above unwraps.
    auto storing = store_->documents()->put(inspiration_collections::reads, QStringLiteral("tags"), Json{{"items", items}});
    co_await std::move(storing);
    co_return tags;
}

QCoro::Task<InspirationMetadata> InspirationReads::metadata() const {
    const auto self = shared_from_this();
    auto loading = store_->get(QStringLiteral("/inspirations/metadata"));
    InspirationMetadata metadata = InspirationMetadata::fromJson(objectJson(co_await std::move(loading)));
    // Written under the key that cachedMetadata reads, so each successful call also renews the
    // limit used when a draft is queued.
    auto storing = store_->documents()->put(inspiration_collections::reads, QStringLiteral("metadata"), metadata.json());
    co_await std::move(storing);
    co_return metadata;
}

QCoro::Task<std::optional<InspirationMetadata>> InspirationReads::cachedMetadata() const {
    auto reading = store_->documents()->get(inspiration_collections::reads, QStringLiteral("metadata"));
    const std::optional<Json> stored = co_await std::move(reading);
    // Gives nullopt until metadata has been stored once; callers then need a default of their own.
    co_return stored ? std::optional(InspirationMetadata::fromJson(*stored)) : std::nullopt;
}

QCoro::Task<bool> InspirationReads::pinnedCollapsed() const {
    auto reading = store_->documents()->get(inspiration_collections::preferences, QStringLiteral("pinned"));
    const std::optional<Json> stored = co_await std::move(reading);
    // A missing document, or a flag that is not true, means not collapsed. The is_object test has
    // to come first because value throws on other JSON types.
    co_return stored && stored->is_object() && stored->value("collapsed", Json()) == Json(true);
}

QCoro::Task<> InspirationReads::setPinnedCollapsed(bool collapsed) const {
    auto storing =
        store_->documents()->put(inspiration_collections::preferences, QStringLiteral("pinned"), Json{{"collapsed", collapsed}});
    co_await std::move(storing);
}

QCoro::Task<std::vector<Json>> InspirationReads::pendingWrites() const {
    auto listing = store_->journal()->list();
    co_return co_await std::move(listing);
}

}  // namespace verdane
