#pragma once
// What the inspiration reads, drafts, simple writes and analyses of one account
// on one server share: its requests, its account documents owned by the JSON
// text of [API base, user id], and one journal of pending requests (recorded
// with a request id before they are sent, replayed with the same id after an
// uncertain failure, kept for the user's review after a final refusal), whose
// key locks hold across all of them.
#include "core/json/json.h"
#include "core/network/api/user_api.h"
#include "features/inspirations/domain/inspiration_entities.h"

#include <QCoroTask>

#include <exception>
#include <memory>

namespace verdane {

class AccountDocumentStore;
class AccountDocumentTransaction;
class AppDatabase;
class HttpClient;
class PendingOperationStore;

namespace inspiration_collections {
inline const QString records = QStringLiteral("inspirations.records.v149");
inline const QString reads = QStringLiteral("inspirations.reads.v149");
inline const QString preferences = QStringLiteral("inspirations.preferences.v1418");
inline const QString drafts = QStringLiteral("inspirations.drafts.v149");
inline const QString operations = QStringLiteral("inspirations.operations.v149");
}  // namespace inspiration_collections

class InspirationStore {
public:
    InspirationStore(std::shared_ptr<UserApi> api, std::shared_ptr<AccountDocumentStore> documents);
    // The store of `userId` on the client's server over the app database.
    static std::shared_ptr<InspirationStore> make(std::shared_ptr<HttpClient> client, QString userId,
                                                  std::shared_ptr<AppDatabase> database);
    static QString ownerKey(const QString& baseUrl, const QString& userId);

    const QString& userId() const { return api_->userId(); }
    // The HTTP client the account's requests go through.
    const std::shared_ptr<HttpClient>& client() const { return api_->client(); }
    const std::shared_ptr<AccountDocumentStore>& documents() const { return documents_; }
    const std::shared_ptr<PendingOperationStore>& journal() const { return journal_; }

    // A request of the account, its envelope checked.
    QCoro::Task<Json> request(QString method, QString path, UserApiRequest arguments = {}) const {
        return api_->request(std::move(method), std::move(path), std::move(arguments));
    }
    QCoro::Task<Json> get(QString path, QueryParameters query = {}) const {
        return api_->get(std::move(path), std::move(query));
    }

    // The version rule, inside a batch: a stored newer record wins, else the arriving one is written.
    static Json cacheRecordIn(AccountDocumentTransaction& batch, const Json& arriving);
    QCoro::Task<InspirationRecord> cacheRecord(InspirationRecord record) const;
    // A final refusal marks the entry rejected; anything else leaves it pending for a replay.
    // Rethrows `failure` either way.
    QCoro::Task<> settleFailure(QString key, Json entry, std::exception_ptr failure) const;

private:
    std::shared_ptr<UserApi> api_;
    std::shared_ptr<AccountDocumentStore> documents_;
    std::shared_ptr<PendingOperationStore> journal_;
};

}  // namespace verdane
