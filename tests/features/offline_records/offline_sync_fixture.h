/*
 * Runs the whole way of an offline record: drafts saved in the queue are sent by the engine
 * through the client chain to the test service, and the results are written into the local goal,
 * action and commitment caches. Setup registers two accounts, signs in the first and then puts the
 * authorization step into the chain. Afterwards tests compare the service's state documents with
 * the queue rows and the caches.
 */
#pragma once
// The offline queue of a signed-in user against the local test service: the
// real API chain with the authorization step over a session store the test can
// switch to another account, the engine, and readers of the service's records.
#include "core/network/interceptors/auth_credentials.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/upload/file_api_service.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "features/goals/infrastructure/goal_local_datasource_impl.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/application/offline_sync_engine_apply.h"
#include "features/verdane/infrastructure/action_local_datasource_impl.h"
#include "features/verdane/infrastructure/commitment_local_datasource_impl.h"
#include "tests/features/offline_records/offline_queue_fixture.h"
#include "tests/support/service_chain.h"
#include "tests/support/test_service.h"

#include <QProcess>

#include <map>

namespace verdane::test {

// The signed-in account as the authorization step sees it; `signIn` switches it.
class SwitchableSession : public AuthSessionPort {
public:
    QCoro::Task<std::optional<AuthCredentials>> credentials() override {
        // A named copy: g++ 12 moves a member named in co_return.
        std::optional<AuthCredentials> copy = current_;
        co_return copy;
    }
    std::optional<AuthCredentials> current() const override { return current_; }
    // Refreshing changes nothing and refresh reports failure, so the credentials change only
    // through signIn and logoutLocally.
    QCoro::Task<> refreshIfNeeded() override { co_return; }
    QCoro::Task<bool> refresh(std::optional<QString>, bool) override { co_return false; }
    QCoro::Task<> logoutLocally(bool, std::optional<QString>) override {
        current_.reset();
        co_return;
    }
    // Adds a local expiry one hour ahead, measured on the real clock and not on the fixture's
    // `now`. An account already signed in is replaced.
    void signIn(Json loginData) {
        loginData["localAccessExpiresAt"] = QDateTime::currentMSecsSinceEpoch() + 3600000;
        current_.emplace(std::move(loginData));
    }

private:
    std::optional<AuthCredentials> current_;
};

class OfflineSyncFixture : public OfflineQueueFixtureOn<TestServiceTest> {
protected:
    // The order matters: goalCache has to exist before makeEngine passes it on, and the accounts
    // have to be in the service's state before login asks for one of them.
    void SetUp() override {
        TestServiceTest::SetUp();
        qputenv("VERDANE_HOME", home.path().toUtf8());
        storage = std::make_shared<SharedPreferencesStorageService>(await(PreferencesStore::open()));
        goalCache = std::make_shared<GoalLocalDatasourceImpl>(storage, "u1");
        engine = makeEngine(queue);
        service().setState("auth",
                           Json{{"users", Json::array({account("u1", "13800000001"), account("u2", "13800000002")})}});
        // Login runs while the chain has no authorization step yet, as the session is still empty
        // at this point.
        session->signIn(login("13800000001"));
        // The authorization step goes where the app's chain has it: after availability, before retry.
        const std::vector<std::shared_ptr<Interceptor>> later(chain.client->interceptors().begin() + 2,
                                                              chain.client->interceptors().end());
        // Steps are added at the end, so inserting one means taking off those behind it and adding
        // them back in their old order. Four steps 0 1 2 3 become 0 1 auth 2 3. `later` is a copy
        // because the client's own list changes during the loop.
        for (const std::shared_ptr<Interceptor>& step : later) {
            chain.client->removeInterceptor(step);
        }
        chain.client->addInterceptor(std::make_shared<AuthInterceptor>(session, chain.store));
        for (const std::shared_ptr<Interceptor>& step : later) {
            chain.client->addInterceptor(step);
        }
    }

    // The variable belongs to the process and would otherwise carry over into tests that run later
    // in it.
    void TearDown() override { qunsetenv("VERDANE_HOME"); }

    // The password must be the one login() sends.
    static Json account(const char* userId, const char* phone) {
        return Json{{"userId", userId}, {"phoneNumber", phone}, {"password", "secret1"}, {"username", userId}};
    }
    // Returns just the data part of the answer, which is what signIn expects.
    Json login(const char* phone) {
        const HttpResponse answer = await(chain.client->post(
            "/auth/login", Json{{"phoneNumber", phone},
                                {"password", "secret1"},
                                {"session", Json{{"installationId", "install-1"}, {"deviceName", "test"}}}}));
        return answer.json()["data"];
    }

    // Takes the store as a parameter so a test can run a second engine on another queue. Client
    // and caches are still those of the fixture, and the caches belong to u1.
    std::shared_ptr<OfflineSyncEngine> makeEngine(std::shared_ptr<OfflineQueueStore> store) {
        auto files = std::make_shared<FileApiService>(chain.client, MediaUrlPolicy(config()));
        return std::make_shared<OfflineSyncEngine>(std::move(store), chain.client, files,
                                                   offlineSyncCacheApply(goalCache, actionCache, commitmentCache),
                                                   chain.store);
    }
    // The service's address is used for both origins. The parse result is dereferenced unchecked,
    // so the address has to be a valid origin.
    ApiConfig config() const {
        const auto origin = *HttpsOrigin::parse(service().baseUrl());
        return ApiConfig(origin, origin);
    }
    void synchronize() { await(engine->synchronize()); }

    // The records the service holds for the user, by id.
    Json served(const char* document, const char* userId = "u1") const {
        // A document not written yet, or one without this user, counts as no records, so
        // comparisons see an empty list instead of an error.
        const Json state = service().state(document);
        return state.is_object() && state.contains(userId) ? state[userId] : Json::object();
    }
    QStringList servedIds(const char* document) const {
        QStringList ids;
        // The named variable keeps the JSON alive during the loop, since items() merely refers to
        // it.
        const Json records = served(document);
        for (const auto& [id, record] : records.items()) {
            ids.push_back(QString::fromStdString(id));
        }
        ids.sort();
        return ids;
    }
    // Reads the row straight from the table. An empty result can mean either that the row is gone
    // or that it has no error code.
    QString errorCodeOf(const QString& id) {
        const std::optional<OfflineOperationRow> row =
            await(database->selectOne(database->offlineOperationsTable(), where("operation_id = ?", {id})));
        return row && row->errorCode ? *row->errorCode : QString();
    }
    int syncRequests() const { return int(service().requests("POST", "/api/offline-records/sync").size()); }
    void fault(Json faults) { service().setState("offline_sync_faults", std::move(faults)); }

    // The local caches hold exactly the records the service holds for the user.
    void expectCachesMatchService() {
        // A modifiable copy is needed: for a cached id the service does not hold, [] inserts null
        // and get then throws, which fails the test. Those insertions stay in the copy, because
        // servedIds reads the state again.
        Json servedGoals = served("goals");
        QStringList goals;
        for (const Goal& goal : await(goalCache->getCachedGoals())) {
            goals.push_back(goal.id);
            EXPECT_EQ(goal.name,
                      QString::fromStdString(servedGoals[goal.id.toStdString()]["title"].get<std::string>()));
        }
        // Sorted like servedIds, so the comparison covers which records exist but not the order
        // the cache returns them in.
        goals.sort();
        EXPECT_EQ(goals, servedIds("goals"));
        Json servedActions = served("actions");
        QStringList actions;
        for (const domain::ActionEntity& action : await(actionCache->getCachedActions())) {
            actions.push_back(action.id);
            Json& record = servedActions[action.id.toStdString()];
            EXPECT_EQ(action.createdAt->toMSecsSinceEpoch(), record["createdAt"].get<qint64>());
            EXPECT_EQ(json::fromStringList(action.goalIds), record["goalIds"]);
        }
        actions.sort();
        EXPECT_EQ(actions, servedIds("actions"));
        Json servedCommitments = served("commitments");
        QStringList commitments;
        for (const domain::CommitmentEntity& commitment : await(commitmentCache->getCachedCommitments())) {
            commitments.push_back(commitment.id);
            EXPECT_EQ(commitment.deadline->toMSecsSinceEpoch(),
                      servedCommitments[commitment.id.toStdString()]["deadline"].get<qint64>());
        }
        commitments.sort();
        EXPECT_EQ(commitments, servedIds("commitments"));
    }
    qsizetype cachedActionCount() { return await(actionCache->getCachedActions()).size(); }

    QTemporaryDir home;
    std::shared_ptr<SwitchableSession> session = std::make_shared<SwitchableSession>();
    // Members from here to goalCache follow the chain's address or are filled in SetUp, where the
    // test service and the home folder are ready for use.
    ServiceChain chain{service().url("/api")};
    std::shared_ptr<StorageService> storage;
    std::shared_ptr<GoalLocalDatasourceImpl> goalCache;
    // The action and commitment caches live in the same database as the queue, whereas the goal
    // cache is built on the preferences storage.
    std::shared_ptr<domain::ActionLocalDatasourceImpl> actionCache =
        std::make_shared<domain::ActionLocalDatasourceImpl>(database, "u1");
    std::shared_ptr<domain::CommitmentLocalDatasourceImpl> commitmentCache =
        std::make_shared<domain::CommitmentLocalDatasourceImpl>(database, "u1");
    // Declared last, so the fixture lets go of the engine before the caches, the chain and the
    // session.
    std::shared_ptr<OfflineSyncEngine> engine;
};

}  // namespace verdane::test
