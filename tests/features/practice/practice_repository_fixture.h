#pragma once
// The practice repository of a signed-in "u1" against the local test service:
// the real API chain, the account's documents and offline queue in a real
// database, and helpers to seed the service's practice state and read the cache.
#include "core/database/account_document_store.h"
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "features/practice/infrastructure/practice_collections.h"
#include "features/practice/infrastructure/practice_repository_impl.h"
#include "tests/features/offline_records/offline_sync_fixture.h"

#include <chrono>

namespace verdane::test {

class PracticeRepositoryFixture : public OfflineSyncFixture {
protected:
    std::shared_ptr<AccountDocumentStore> documents = std::make_shared<AccountDocumentStore>(database, "u1");
    std::shared_ptr<PracticeRepositoryImpl> repository = makeRepository();

    // A repository over the same database, as after a restart of the app.
    std::shared_ptr<PracticeRepositoryImpl> makeRepository(
        std::chrono::milliseconds completeReadLimit = std::chrono::seconds(20)) {
        return std::make_shared<PracticeRepositoryImpl>(UserApi(chain.client, QStringLiteral("u1")), documents, queue,
                                                        PracticeRepositoryImpl::Options{completeReadLimit});
    }

    // The service's practice records of "u1" (see tools/test_service/practice_state.h).
    void servePractice(Json practice) { service().setState("practice", Json{{"u1", std::move(practice)}}); }
    Json servedPractice() const {
        const Json state = service().state("practice");
        return state.is_object() && state.contains("u1") ? state["u1"] : Json::object();
    }

    std::optional<Json> cached(const QString& collection, const QString& id) {
        return await(documents->get(collection, id));
    }
    QStringList cachedIds(const QString& collection, const char* key) {
        QStringList ids;
        for (const Json& document : await(documents->list(collection))) {
            ids.push_back(QString::fromStdString(document.value(key, std::string())));
        }
        ids.sort();
        return ids;
    }
    int requestCount(const char* method, const char* path) const {
        return int(service().requests(QString::fromLatin1(method), QString::fromLatin1(path)).size());
    }

    static Json planJson(const char* id, const char* type = "STANDARD", Json extra = Json::object()) {
        Json plan{{"planId", id}, {"type", type}, {"status", "ACTIVE"}, {"version", 1}, {"createdAt", 1000}};
        for (const auto& [key, value] : extra.items()) {
            plan[key] = value;
        }
        return plan;
    }
    static Json entryJson(const char* id, qint64 createdAt, Json extra = Json::object()) {
        Json entry{{"entryId", id},          {"type", "STANDARD"},         {"status", "ACTIVE"},
                   {"createdAt", createdAt}, {"version", 1},               {"actions", Json::array()},
                   {"commitments", Json::array()}};
        for (const auto& [key, value] : extra.items()) {
            entry[key] = value;
        }
        return entry;
    }
    // One page answer in the service's form.
    static Envelope pageEnvelope(Json content, qint64 totalElements, qint64 totalPages, qint64 number) {
        return Envelope{.data = Json{{"content", std::move(content)},
                                     {"totalElements", totalElements},
                                     {"totalPages", totalPages},
                                     {"number", number},
                                     {"size", 100}}};
    }
    // The message of the failure of `task`, or "" when it succeeded.
    template <typename T>
    static QString failureOf(QCoro::Task<T> task) {
        try {
            await(std::move(task));
        } catch (const UserApiException& failure) {
            return failure.message();
        } catch (const TextFormError& failure) {
            return failure.message();
        } catch (const AppException& failure) {
            return failure.message();
        }
        return {};
    }
};

}  // namespace verdane::test
