// A check-in write stopped dead (SIGKILL) after its journal record was stored
// and before the POST, and after the service committed but before the answer
// was applied: the write runs in a child process (this executable again, in
// its child mode) that kills itself there; the next recovery over the same
// files sends the same request id and the service holds one revision.
#include "tests/features/checkins/checkin_repository_fixture.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <csignal>
#include <unistd.h>

namespace verdane::test {
namespace checkin_kill_test {
namespace {

// The parent hands its child everything through these variables. The kill point also serves as the
// switch: when it is empty, the process is an ordinary test run.
const char* const kPointVariable = "VERDANE_CHECKIN_KILL_POINT";
const char* const kDatabaseVariable = "VERDANE_CHECKIN_KILL_DATABASE";
const char* const kServiceVariable = "VERDANE_CHECKIN_KILL_SERVICE";
const char* const kLoginVariable = "VERDANE_CHECKIN_KILL_LOGIN";
const char* const kSessionVariable = "VERDANE_CHECKIN_KILL_SESSION";

// Rebuilds a signed-in repository over the parent's database file and service, then starts one
// revise. The hook ends the process when the named point is reached, so the lines after the write
// run only if it was not.
[[noreturn]] void runCheckinWriteChild(const QByteArray& point) {
    auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(qEnvironmentVariable(kDatabaseVariable)));
    auto session = std::make_shared<SwitchableSession>();
    session->signIn(*json::parse(qEnvironmentVariable(kLoginVariable)));
    const QString base = qEnvironmentVariable(kServiceVariable);
    ServiceChain chain(base);
    chain.client->addInterceptor(std::make_shared<AuthInterceptor>(session, chain.store));
    const auto repository = std::make_shared<CheckinSessionRepository>(
        std::make_shared<UserApi>(chain.client, QStringLiteral("u1")),
        std::make_shared<AccountDocumentStore>(database, readAccountScope(base, QStringLiteral("u1"))),
        CheckinSessionRepository::Options{.crashHook = [point](const char* reached) {
            // The comparison is by text, not by pointer. SIGKILL cannot be caught, so no
            // destructor, database close or flush runs, and only what has already reached the file
            // or the service survives.
            if (point == reached) {
                ::kill(::getpid(), SIGKILL);
            }
        }});
    // Errors are swallowed so that a write which fails before the kill point still ends in the
    // normal exit below. The parent tells that apart from the kill.
    try {
        const CheckinSession stored = CheckinSession::fromJson(*json::parse(qEnvironmentVariable(kSessionVariable)));
        await(repository->revise(stored, Json{{"mood", "good"}, {"note", "killed"}}));
    } catch (...) {
    }
    database->close();
    // Leaves at once with status 0, without returning to the test runner, so the child never runs
    // the test named in its filter.
    std::_Exit(0);
}

class CheckinKillChildMode : public ::testing::Environment {
public:
    // Global environments are set up before the first test, which lets the child be diverted here
    // before a fixture is built.
    void SetUp() override {
        const QByteArray point = qgetenv(kPointVariable);
        if (!point.isEmpty()) {
            runCheckinWriteChild(point);
        }
    }
};
// Registered during static initialisation, before the tests are run. GoogleTest takes ownership of
// the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const checkinKillChildMode =
    ::testing::AddGlobalTestEnvironment(new CheckinKillChildMode);

class CheckinJournalKillTest : public CheckinRepositoryFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(CheckinJournalKillTest, TheNextRecoveryResendsTheSameRequestAndTheServiceHoldsOneRevision) {
    const char* point = GetParam();
    // Leaves the session with one revision, so the child's write is the one that should make
    // revision 2.
    const CheckinSession created = await(repository->create(1, 1, answers("first")));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kPointVariable, point);
    environment.insert(kDatabaseVariable, dir.filePath("verdane_app.db"));
    environment.insert(kServiceVariable, service().url("/api"));
    environment.insert(kLoginVariable, json::dump(login("13800000001")));
    environment.insert(kSessionVariable, json::dump(created.json()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The filter must match an existing test, because GoogleTest sets up global environments only
    // when there is a test to run. If that test is renamed, the child exits without writing
    // anything.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CheckinSessionRepositoryTest.SessionIdsTravelAsOneEncodedSegment"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // Death by a signal is reported as CrashExit. A normal exit means that the hook never fired.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child never reached " << point;

    const std::optional<Json> left = journal(1);
    ASSERT_TRUE(left) << "the record outlives the process";
    EXPECT_FALSE(left->contains("autoRecover")) << "nothing told it how the send ended";
    // A new repository has no memory of the write, so recovery has to work from the stored record
    // alone.
    const Json answer = await(makeRepository()->recover(1));
    EXPECT_EQ(answer["currentRevision"], 2);
    EXPECT_FALSE(journal(1));
    const QList<RecordedRequest> sent = posts(QStringLiteral("/api/checkins/sessions/") + created.id() + "/revisions");
    // Stopped at afterJournal, the child had not posted, so recovery's request is the only one. At
    // afterAnswer the child's request is already recorded and recovery adds a second with the same
    // id.
    ASSERT_EQ(sent.size(), std::string(point) == "afterJournal" ? 1 : 2);
    for (const RecordedRequest& request : sent) {
        EXPECT_EQ(request.json()["requestId"], (*left)["body"]["requestId"]);
    }
    EXPECT_EQ(servedSessions()[0]["revisions"].size(), 2U) << "one revision, however often it was sent";
}

INSTANTIATE_TEST_SUITE_P(KillPoints, CheckinJournalKillTest, ::testing::Values("afterJournal", "afterAnswer"));

}  // namespace
}  // namespace checkin_kill_test
}  // namespace verdane::test
