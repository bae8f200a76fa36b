// The sync engine stopped dead (SIGKILL) at each point where a crash could
// lose or repeat records: the test runs the engine in a child process (this
// executable again, in its child mode) that kills itself at the chosen point,
// then restarts over the same files. The next run must leave every record on
// the service exactly once and the local caches equal to the service.
#include "tests/features/offline_records/offline_sync_fixture.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <csignal>
#include <unistd.h>

namespace verdane {
namespace {

using test::await;

const char* const kCrashPointVariable = "VERDANE_OFFLINE_SYNC_CRASH_POINT";
const char* const kDatabaseVariable = "VERDANE_OFFLINE_SYNC_DATABASE";
const char* const kServiceVariable = "VERDANE_OFFLINE_SYNC_SERVICE";
const char* const kLoginVariable = "VERDANE_OFFLINE_SYNC_LOGIN";

// The child: the app's engine over the files and the sign-in it is given,
// killed by its own hand at the crash point. Exits 0 if the point was never reached.
[[noreturn]] void runOfflineSyncChild(const QByteArray& crashPoint) {
    auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(qEnvironmentVariable(kDatabaseVariable)));
    auto queue = std::make_shared<OfflineQueueStore>(database, "u1");
    auto session = std::make_shared<test::SwitchableSession>();
    session->signIn(*json::parse(qEnvironmentVariable(kLoginVariable)));
    test::ServiceChain chain(qEnvironmentVariable(kServiceVariable));
    chain.client->addInterceptor(std::make_shared<AuthInterceptor>(session, chain.store));
    const auto origin = *HttpsOrigin::parse(qEnvironmentVariable(kServiceVariable).chopped(4));
    auto storage = std::make_shared<SharedPreferencesStorageService>(await(PreferencesStore::open()));
    OfflineSyncEngine engine(
        queue, chain.client, std::make_shared<FileApiService>(chain.client, MediaUrlPolicy(ApiConfig(origin, origin))),
        offlineSyncCacheApply(std::make_shared<GoalLocalDatasourceImpl>(storage, "u1"),
                              std::make_shared<domain::ActionLocalDatasourceImpl>(database, "u1"),
                              std::make_shared<domain::CommitmentLocalDatasourceImpl>(database, "u1")),
        chain.store);
    engine.setCrashHook([crashPoint](const char* point) {
        if (crashPoint == point) {
            ::kill(::getpid(), SIGKILL);
        }
    });
    await(engine.synchronize());
    database->close();
    std::_Exit(0);
}

// Child mode runs once the application object exists, before any test.
class OfflineSyncChildMode : public ::testing::Environment {
public:
    void SetUp() override {
        const QByteArray point = qgetenv(kCrashPointVariable);
        if (!point.isEmpty()) {
            runOfflineSyncChild(point);
        }
    }
};
[[maybe_unused]] ::testing::Environment* const offlineSyncChildMode =
    ::testing::AddGlobalTestEnvironment(new OfflineSyncChildMode);

struct CrashCase {
    const char* point;
    bool rollback;  // the service refuses G, so the batch is rolled back
    int batches;    // batches the service committed, before and after the crash
};

class OfflineSyncCrashTest : public test::OfflineSyncFixture, public ::testing::WithParamInterface<CrashCase> {
protected:
    void SetUp() override { OfflineSyncFixture::SetUp(); }
    void TearDown() override { OfflineSyncFixture::TearDown(); }

    // Runs the engine in a child process that dies at the crash point.
    void crashAt(const char* point) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kCrashPointVariable, point);
        environment.insert(kDatabaseVariable, dir.filePath("verdane_app.db"));
        environment.insert(kServiceVariable, service().url("/api"));
        environment.insert(kLoginVariable, json::dump(login("13800000001")));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Test environments are set up only when a test is selected: select one, the child never reaches it.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=OfflineSyncBatchTest.APracticeEntryTravelsAloneAfterTheRecordsBeforeIt"});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child never reached " << point;
    }

    // A new process's objects over the same files, on the real clock the child used.
    void restart() {
        now = QDateTime::currentMSecsSinceEpoch() + 1000;
        queue = storeFor("u1");
        storage = std::make_shared<SharedPreferencesStorageService>(await(PreferencesStore::open()));
        goalCache = std::make_shared<GoalLocalDatasourceImpl>(storage, "u1");
        actionCache = std::make_shared<domain::ActionLocalDatasourceImpl>(database, "u1");
        commitmentCache = std::make_shared<domain::CommitmentLocalDatasourceImpl>(database, "u1");
        engine = makeEngine(queue);
    }
};

TEST_P(OfflineSyncCrashTest, TheNextRunAfterACrashDeliversEveryRecordExactlyOnce) {
    const CrashCase c = GetParam();
    queueGoal("G", kStart);
    queueAction("A", {"G"}, {}, kStart + 1);
    queueAction("B", {}, {}, kStart + 2);
    queueCommitment("C", "A", kStart + 3);
    if (c.rollback) {
        fault(Json{{"rejectRecords", Json{{"G", "GOAL_TITLE_TAKEN"}}}});
    }

    crashAt(c.point);
    restart();
    // The caches change only together with the acknowledgement, which no crash point reached.
    EXPECT_EQ(cachedActionCount(), 0);
    EXPECT_TRUE(await(commitmentCache->getCachedCommitments()).isEmpty());
    synchronize();

    expectCachesMatchService();
    const Json served = service().state("offline_sync");
    EXPECT_EQ(served["batches"], c.batches);
    if (c.rollback) {
        EXPECT_EQ(served["created"], 1);
        EXPECT_EQ(servedIds("actions"), QStringList{"B"});
        EXPECT_EQ(queuedIds(), (QStringList{"G", "A", "C"}));
        for (const char* id : {"G", "A", "C"}) {
            EXPECT_EQ(operation(id).state, OfflineOperationState::blocked) << id;
        }
        return;
    }
    EXPECT_TRUE(queuedIds().isEmpty());
    EXPECT_EQ(served["created"], 4) << "a resent batch creates nothing new";
    EXPECT_EQ(servedIds("goals"), QStringList{"G"});
    EXPECT_EQ(servedIds("actions"), (QStringList{"A", "B"}));
    EXPECT_EQ(servedIds("commitments"), QStringList{"C"});
    for (const test::RecordedRequest& post : service().requests("POST", "/api/offline-records/sync")) {
        EXPECT_EQ(post.json()["actions"].size(), 2u) << "the same batch, resent unchanged";
    }
}

INSTANTIATE_TEST_SUITE_P(CrashPoints, OfflineSyncCrashTest,
                         ::testing::Values(CrashCase{"afterFreeze", false, 1},
                                           CrashCase{"afterServiceCommit", false, 2},
                                           CrashCase{"insideAcknowledge", false, 2},
                                           CrashCase{"betweenFailAndRetry", true, 1}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.point); });

}  // namespace
}  // namespace verdane
