/*
 * Holds what the inspiration classes of one account share: the service client, the local documents
 * and the journal kept in those documents. Records from the service enter the cache through a
 * version rule, and failed journaled writes are sorted into refused or still pending before the
 * error goes on to the caller.
 */
#include "features/inspirations/infrastructure/inspiration_store.h"

#include "core/database/account_document_store.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/pending_operation_store.h"
#include "core/network/http/http_client.h"
#include "features/inspirations/domain/inspiration_write_rules.h"

#include <optional>

namespace verdane {

InspirationStore::InspirationStore(std::shared_ptr<UserApi> api, std::shared_ptr<AccountDocumentStore> documents)
    : api_(std::move(api)),
      documents_(std::move(documents)),
      journal_(std::make_shared<PendingOperationStore>(documents_, inspiration_collections::operations)) {}

// The JSON array keeps server and user apart, so different pairs cannot run together into one key.
QString InspirationStore::ownerKey(const QString& baseUrl, const QString& userId) {
    return json::dump(Json::array({json::toStd(baseUrl), json::toStd(userId)}));
}

std::shared_ptr<InspirationStore> InspirationStore::make(std::shared_ptr<HttpClient> client, QString userId,
                                                         std::shared_ptr<AppDatabase> database) {
    // Runs before client and userId are moved away below.
    auto documents =
        std::make_shared<AccountDocumentStore>(std::move(database), ownerKey(client->options().baseUrl, userId));
    return std::make_shared<InspirationStore>(std::make_shared<UserApi>(std::move(client), std::move(userId)),
                                              std::move(documents));
}

// Returns whichever record is kept. A stored version 4 beats an arriving 3, while equal versions
// are overwritten.
Json InspirationStore::cacheRecordIn(AccountDocumentTransaction& batch, const Json& arriving) {
    const QString id = json::toQt(arriving["inspirationId"].get<std::string>());
    std::optional<Json> stored;
    try {
        stored = batch.get(inspiration_collections::records, id);
    } catch (const DataFormatException& error) {
        // An unreadable local copy is treated as absent and replaced, so it cannot block caching
        // for good.
        if (error.operation() != DataOperation::localDocument) {
            throw;
        }
    }
    if (stored && stored->is_object()) {
        const auto storedId = stored->find("inspirationId");
        const auto storedVersion = stored->find("version");
        if (storedId != stored->end() && *storedId == arriving["inspirationId"] && storedVersion != stored->end() &&
            storedVersion->is_number_integer() && storedVersion->get<qint64>() > arriving["version"].get<qint64>()) {
            return *stored;
        }
    }
    batch.put(inspiration_collections::records, id, arriving);
    return arriving;
}

// Callers should go on with the returned record, which may be newer than the one passed in.
QCoro::Task<InspirationRecord> InspirationStore::cacheRecord(InspirationRecord record) const {
    auto writing = documents_->transaction(
        [arriving = record.json()](AccountDocumentTransaction& batch) { return cacheRecordIn(batch, arriving); });
    const Json kept = co_await std::move(writing);
    co_return InspirationRecord::fromJson(kept);
}

QCoro::Task<> InspirationStore::settleFailure(QString key, Json entry, std::exception_ptr failure) const {
    // Filled inside the handler and used after it, because co_await is not allowed in a catch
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
    // Reached for refusals and other failures alike, so awaiting this method never completes
    // normally.
    std::rethrow_exception(failure);
}

}  // namespace verdane
