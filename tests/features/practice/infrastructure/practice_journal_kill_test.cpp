// A durable practice write stopped dead (SIGKILL) after its journal record was
// put, and after the service answered but before the answer was applied or the
// record removed: the test runs the write in a child process (this executable
// again, in its child mode) that kills itself there, then restarts over the same
// files. The next recovery resends the record under the same key and the service
// applies it once, answering the resent request as the first one.
#include "tests/features/practice/practice_repository_fixture.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <csignal>
#include <unistd.h>

namespace verdane::test {
namespace practice_kill_test {
namespace {

// These variables carry everything the child needs, as it shares no memory with the test. A
// non-empty kill point is also what puts the executable into child mode.
const char* const kPointVariable = "VERDANE_PRACTICE_KILL_POINT";
const char* const kWriteVariable = "VERDANE_PRACTICE_KILL_WRITE";
const char* const kDatabaseVariable = "VERDANE_PRACTICE_KILL_DATABASE";
const char* const kServiceVariable = "VERDANE_PRACTICE_KILL_SERVICE";
const char* const kLoginVariable = "VERDANE_PRACTICE_KILL_LOGIN";

// The configuration travels as text inside the body, not as a nested object.
const Json kImportBody{{"json", R"({"schemaVersion":1,"name":"Mindful mornings","items":[]})"}};
const Json kAppendBody{{"requestId", "r-kill"},
                       {"actions", {{{"actionId", "a-kill"}, {"createdAt", 5}, {"title", "Helped"}}}},
                       {"commitments", Json::array()},
                       {"actionIds", Json::array()},
                       {"commitmentIds", Json::array()}};

// Runs one write over the test's own database file and service, and never returns: it ends by
// SIGKILL at the chosen point or by a plain exit with status 0. The parent tells the two apart by
// the exit status.
[[noreturn]] void runPracticeWriteChild(const QByteArray& point) {
    auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(qEnvironmentVariable(kDatabaseVariable)));
    auto session = std::make_shared<SwitchableSession>();
    session->signIn(*json::parse(qEnvironmentVariable(kLoginVariable)));
    ServiceChain chain(qEnvironmentVariable(kServiceVariable));
    chain.client->addInterceptor(std::make_shared<AuthInterceptor>(session, chain.store));
    PracticeRepositoryImpl::Options options;
    // The point is captured by value, and other points pass through without effect. SIGKILL cannot
    // be caught, so no destructor, rollback or database close runs, and only what already reached
    // the file survives.
    options.crashHook = [point](const char* reached) {
        if (point == reached) {
            ::kill(::getpid(), SIGKILL);
        }
    };
    auto repository = std::make_shared<PracticeRepositoryImpl>(
        UserApi(chain.client, QStringLiteral("u1")), std::make_shared<AccountDocumentStore>(database, "u1"),
        std::make_shared<OfflineQueueStore>(database, "u1"), options);
    try {
        const QByteArray write = qgetenv(kWriteVariable);
        if (write == "calendar") {
            // All three writes use the request id r-kill, which the test later looks for in the
            // record and in the Idempotency-Key header.
            await(repository->addCalendarPlan("Evening", std::nullopt, "r-kill", Json::array()));
        } else if (write == "import") {
            await(repository->durableRequest("POST", "/practice/configurations/import-file", "r-kill", kImportBody));
        } else {
            await(repository->durableRequest("POST", "/practice/entries/e1/records", "r-kill", kAppendBody, 1));
        }
    } catch (...) {
    }
    database->close();
    // Reached only if the kill point was not. _Exit skips static destructors and exit handlers,
    // and status 0 makes the parent's CrashExit check fail, so a swallowed exception above cannot
    // pass for a kill.
    std::_Exit(0);
}

class PracticeKillChildMode : public ::testing::Environment {
public:
    // GoogleTest sets environments up before the first test, so a child is diverted here and runs
    // no test body. In a normal run the variable is unset and nothing happens.
    void SetUp() override {
        const QByteArray point = qgetenv(kPointVariable);
        if (!point.isEmpty()) {
            runPracticeWriteChild(point);
        }
    }
};
// Registered during static initialisation, before the tests start. GoogleTest takes ownership of
// the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const practiceKillChildMode =
    ::testing::AddGlobalTestEnvironment(new PracticeKillChildMode);

struct KillCase {
    const char* point;
    const char* write;
};

class PracticeJournalKillTest : public PracticeRepositoryFixture, public ::testing::WithParamInterface<KillCase> {
protected:
    void killAt(const KillCase& c) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kPointVariable, c.point);
        environment.insert(kWriteVariable, c.write);
        // The child must open the same file as the fixture, otherwise the record it leaves would
        // not be found afterwards.
        environment.insert(kDatabaseVariable, dir.filePath("verdane_app.db"));
        environment.insert(kServiceVariable, service().url("/api"));
        environment.insert(kLoginVariable, json::dump(login("13800000001")));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same executable again. The filter has to name an existing test, because
        // GoogleTest skips environment set-up when no test is selected; that test itself is not
        // reached.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=PracticeRepositoryJournalTest.ARefusedEntryAppendStaysForTheHub"});
        ASSERT_TRUE(child.waitForFinished(60000));
        // Death by a signal is reported as CrashExit, while the child's _Exit(0) would be a normal
        // exit.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child never reached " << c.point;
    }
};

TEST_P(PracticeJournalKillTest, TheNextRecoveryResendsUnderTheSameKeyAndTheServiceAppliesItOnce) {
    const KillCase c = GetParam();
    // Gives each write something to act on: an enabled calendar without plans and the entry e1 to
    // append to.
    servePractice(Json{{"calendar", {{"enabled", true}, {"version", 1}, {"plans", Json::array()}}},
                       {"entries", {{"e1", entryJson("e1", 10)}}}});
    killAt(c);
    const std::vector<Json> left = await(repository->pendingRequests());
    ASSERT_EQ(left.size(), 1u) << "the record outlives the process";
    EXPECT_EQ(left[0]["requestId"], "r-kill");

    // A new repository over the same files stands for the app after a restart, with nothing kept
    // in memory from before.
    const std::shared_ptr<PracticeRepositoryImpl> restarted = makeRepository();
    const std::string write = c.write;
    const bool calendar = write == "calendar";
    if (calendar) {
        // Reading the calendar is enough to resend its pending record; no explicit resume is
        // needed.
        await(restarted->calendar());
    } else {
        // A non-calendar record is resumed from the practice hub.
        await(restarted->resumeRequest(left[0]));
    }
    EXPECT_TRUE(await(restarted->pendingRequests()).empty());
    const char* path = calendar            ? "/api/practice/calendar/plans"
                       : write == "import" ? "/api/practice/configurations/import-file"
                                           : "/api/practice/entries/e1/records";
    const QList<RecordedRequest> sent = service().requests("POST", path);
    for (const RecordedRequest& request : sent) {
        EXPECT_EQ(request.header("Idempotency-Key"), QByteArray("r-kill"));
    }
    // Killed after the journal write, the child had sent nothing, so the resend is the only
    // request. Killed after the answer, its own request had arrived too, which makes two.
    EXPECT_EQ(sent.size(), std::string(c.point) == "afterJournal" ? 1 : 2);
    if (calendar) {
        // One plan even when two requests arrived: the service recognised the repeated key.
        EXPECT_EQ(servedPractice()["calendar"]["plans"].size(), 1u);
        EXPECT_EQ(cachedIds(practice_collection::calendarPlans, "planId").size(), 1);
    } else if (write == "import") {
        ASSERT_EQ(servedPractice()["configurations"].size(), 1u);
        EXPECT_EQ(servedPractice()["configurations"].begin().value()["name"], "Mindful mornings");
        EXPECT_EQ(sent.last().parts.size(), 1) << "resent as the same file part";
    } else {
        // Applying the append twice would show here as a second action or a higher version.
        EXPECT_EQ(servedPractice()["entries"]["e1"]["actions"].size(), 1u);
        EXPECT_EQ(servedPractice()["entries"]["e1"]["version"], 2);
    }
}

// Three writes at two kill points give six runs, each with its own child process.
INSTANTIATE_TEST_SUITE_P(KillPoints, PracticeJournalKillTest,
                         ::testing::Values(KillCase{"afterJournal", "append"}, KillCase{"afterAnswer", "append"},
                                           KillCase{"afterJournal", "calendar"}, KillCase{"afterAnswer", "calendar"},
                                           KillCase{"afterJournal", "import"}, KillCase{"afterAnswer", "import"}),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names and needs them unique, so point and write are joined, as in
                             // afterJournal_append.
                             return std::string(info.param.point) + "_" + info.param.write;
                         });

}  // namespace
}  // namespace practice_kill_test
}  // namespace verdane::test
