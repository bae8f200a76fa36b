// A draft's delivery stopped dead (SIGKILL) while its answer is awaited: the
// test runs the delivery in a child process (this executable again, in its
// child mode) over the same files and kills it once the service holds the
// request. The next run must find the draft and its counted attempt, resend
// the very same request, and leave one record on the service.
#include "tests/features/inspirations/inspiration_fixture.h"

#include "core/database/app_database.h"
#include "tests/support/service_chain.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>

namespace verdane::test {
namespace {

const char* const kDraftVariable = "VERDANE_INSPIRATION_CRASH_DRAFT";
const char* const kBaseUrlVariable = "VERDANE_INSPIRATION_CRASH_BASE_URL";
const QString crashDraftId = QStringLiteral("d1");

// The child: signs in as u1 and delivers the draft over the app's database;
// the parent kills it before the delivery ends. Exits 0 if it ever does.
[[noreturn]] void runDeliveryChild(const QString& draftId) {
    const QString baseUrl = qEnvironmentVariable(kBaseUrlVariable);
    QString token;
    {
        ServiceChain signIn(baseUrl);
        const HttpResponse answer = await(signIn.client->post(
            "/auth/login", Json{{"phoneNumber", "13800000001"},
                                {"password", "secret1"},
                                {"session", Json{{"installationId", "crash-child"}}}}));
        token = json::toQt(answer.json()["data"]["token"].get<std::string>());
    }
    HttpBaseOptions base;
    base.headers.set("Authorization", "Bearer " + token);
    ServiceChain chain(baseUrl, base);
    auto database = std::make_shared<AppDatabase>(DatabaseConnection::inDocuments());
    const auto store = InspirationStore::make(chain.client, QStringLiteral("u1"), database);
    const auto drafts = std::make_shared<InspirationDrafts>(store, std::make_shared<InspirationReads>(store));
    await(drafts->syncDraft(draftId, nullptr));
    database->close();
    std::_Exit(0);
}

// Child mode runs once the application object exists, before any test.
class DeliveryChildMode : public ::testing::Environment {
public:
    void SetUp() override {
        const QString draftId = qEnvironmentVariable(kDraftVariable);
        if (!draftId.isEmpty()) {
            runDeliveryChild(draftId);
        }
    }
};
[[maybe_unused]] ::testing::Environment* const deliveryChildMode =
    ::testing::AddGlobalTestEnvironment(new DeliveryChildMode);

using InspirationDeliveryCrashTest = InspirationTest;

TEST_F(InspirationDeliveryCrashTest, ADeliveryKilledBeforeItsAnswerIsResentOnceWithTheSameRequest) {
    await(drafts()->saveDraft(QStringLiteral("kept"), crashDraftId, std::nullopt, {}, QStringLiteral("t")));
    await(drafts()->queueDraft(crashDraftId));
    const QString key = QStringLiteral("save:") + crashDraftId;
    const Json queued = *entry(key);
    const QString baseUrl = store()->client()->options().baseUrl;
    const auto posts = [] { return service().requests(QStringLiteral("POST"), QStringLiteral("/api/inspirations")); };
    // The service holds the answer long past the moment the child is killed.
    service().script({.method = QStringLiteral("POST"),
                      .path = QStringLiteral("/api/inspirations"),
                      .times = 1,
                      .envelope = Envelope{.data = nullptr},
                      .delayMs = 60000});
    closeApp();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kDraftVariable, crashDraftId);
    environment.insert(kBaseUrlVariable, baseUrl);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Test environments are set up only when a test is selected: select this one, the child never reaches it.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=InspirationDeliveryCrashTest.ADeliveryKilledBeforeItsAnswerIsResentOnceWithTheSameRequest"});
    ASSERT_TRUE(child.waitForStarted(30000));
    const bool sent = spinUntil([&] { return !posts().isEmpty(); }, 60000);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_TRUE(sent) << "the child never sent the draft";
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    openApp({.signIn = QStringLiteral("u1")});
    // The attempt was on disk before the request left; the draft and its entry wait for the answer.
    const std::optional<Json> counted = entry(key);
    ASSERT_TRUE(counted);
    EXPECT_EQ((*counted)["attempts"], 1);
    EXPECT_EQ((*counted)["requestId"], queued["requestId"]);
    EXPECT_EQ(syncState(crashDraftId), QStringLiteral("queued"));

    const InspirationRecord saved = await(drafts()->syncDraft(crashDraftId, nullptr));
    ASSERT_EQ(posts().size(), 2);
    EXPECT_EQ(posts()[1].json(), posts()[0].json()) << "the same request, with the same request id";
    EXPECT_EQ(posts()[0].json()["requestId"], queued["requestId"]);
    ASSERT_EQ(serviceRecords().size(), 1u);
    EXPECT_EQ(saved.id(), json::toQt(serviceRecords()[0]["inspirationId"].get<std::string>()));
    EXPECT_FALSE(await(drafts()->draft(crashDraftId)));
    EXPECT_FALSE(entry(key));
}

}  // namespace
}  // namespace verdane::test
