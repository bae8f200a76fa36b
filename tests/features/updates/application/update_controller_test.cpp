/*
 * Drives the update controller through checking, downloading and installing, with a local service
 * answering its requests and a messenger in the runner's place. A check must find a release before
 * download() has anything to fetch, and install() needs the downloaded file. After each step the
 * tests read the phase, the error code and the diagnostic event from the controller's state. Tests
 * change the time through now_, and phases_ records the phase at each state change.
 */
#include "features/updates/application/update_controller.h"

#include "core/diagnostics/diagnostic_store.h"
#include "features/updates/domain/update_failure.h"
#include "tests/features/updates/update_chain_fixture.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

constexpr qint64 kSize = 200'000;

class UpdateControllerTest : public test::UpdateChainTest {
protected:
    // The base comes first, as the service address and makeService() rely on it. The store is
    // initialized before the controller receives it, so that it is ready for the first failure.
    void SetUp() override {
        UpdateChainTest::SetUp();
        store_ = std::make_shared<DiagnosticStore>(DiagnosticStoreOptions{
            .apiBaseAddress = service().baseUrl() + QStringLiteral("/api"),
            .clock = [] { return QDateTime::currentDateTime(); },
            .supportFolder = [this] { return support_.path(); },
            .environmentInput = {}});
        await(store_->initialize());
        // The clock reads now_ at each call, so a test can move time forward after the controller
        // is built.
        controller_ = std::make_shared<UpdateController>(makeService(), store_, [this] { return now_; });
        connect();
    }
    void TearDown() override {
        // One test has already disposed the controller by this point, so this can be a second
        // dispose().
        controller_->dispose();
        UpdateChainTest::TearDown();
    }
    void connect() {
        // Adds an entry for each state change, not for each new phase, so the progress of a
        // download can repeat one. The controller is also the connection's context, which ends the
        // recording with it.
        QObject::connect(controller_.get(), &StateNotifierBase::stateChanged, controller_.get(),
                         [this] { phases_.push_back(controller_->state().phase); });
    }
    const UpdateState& state() const { return controller_->state(); }

    QTemporaryDir support_;
    std::shared_ptr<DiagnosticStore> store_;
    std::shared_ptr<UpdateController> controller_;
    QDateTime now_ = QDateTime::currentDateTimeUtc();
    std::vector<UpdatePhase> phases_;
};

TEST_F(UpdateControllerTest, ACheckFindsTheUpdateADownloadMakesItReadyAndTheNextCheckFindsItCached) {
    publish(Json::array({test::windowsRelease(kSize)}));
    await(controller_->check(0));
    EXPECT_EQ(phases_.front(), UpdatePhase::checking);
    ASSERT_EQ(state().phase, UpdatePhase::available);
    ASSERT_TRUE(state().host && state().artifact);
    EXPECT_EQ(state().host->platform, QStringLiteral("WINDOWS"));
    EXPECT_EQ(state().artifact->build, 2);
    EXPECT_FALSE(state().downloadedFile);

    await(controller_->download());
    EXPECT_EQ(state().phase, UpdatePhase::ready);
    EXPECT_EQ(state().receivedBytes, kSize);
    EXPECT_EQ(state().totalBytes, kSize);
    ASSERT_TRUE(state().downloadedFile);
    const QString file = *state().downloadedFile;

    // Without this, front() would still show the phase from the first check.
    phases_.clear();
    await(controller_->check(0));
    EXPECT_EQ(phases_.front(), UpdatePhase::checking);
    EXPECT_EQ(state().phase, UpdatePhase::ready) << "the proved installer in the cache is found again";
    EXPECT_EQ(state().downloadedFile, file);
    // One request in total: the second check took the file from the cache and did not fetch it
    // again.
    EXPECT_EQ(downloads().size(), 1);
}

TEST_F(UpdateControllerTest, ABuildAlreadyCurrentIsUpToDate) {
    // The published build is 1, the same as the running one, so there is nothing to offer and no
    // artifact is kept.
    publish(Json::array({test::windowsRelease(kSize, 1, "1.0.0")}));
    await(controller_->check(0));
    EXPECT_EQ(state().phase, UpdatePhase::latest);
    EXPECT_FALSE(state().artifact);
}

TEST_F(UpdateControllerTest, AFailureRecordsItsCodeAndALocalDiagnosticEvent) {
    service().script({.path = QStringLiteral("/updates/latest.json"), .status = 404, .body = QByteArray()});
    await(controller_->check(0));
    ASSERT_EQ(state().phase, UpdatePhase::failed);
    EXPECT_EQ(state().errorCode, updateCode::notPublished);
    ASSERT_TRUE(state().errorDetails);
    const NetworkDiagnostic& event = state().errorDetails->event();
    EXPECT_EQ(event.code, updateCode::notPublished);
    EXPECT_EQ(event.method, QStringLiteral("LOCAL"));
    EXPECT_EQ(event.route, QStringLiteral("<other>"));
    EXPECT_EQ(event.responseSource, QStringLiteral("local"));
    EXPECT_EQ(event.platform, QStringLiteral("windows"));
    EXPECT_EQ(event.buildNumber, QStringLiteral("1"));
    EXPECT_EQ(event.errorType, QStringLiteral("UpdateFailure"));
    // The event in the store and the one in the state share an id, so the failure was recorded
    // once and not once for each place.
    ASSERT_EQ(store_->events().size(), 1);
    EXPECT_EQ(store_->events().front().id, event.id);

    // Drops the scripted 404 so that the published manifest can be reached.
    service().reset();
    publish(Json::array({test::windowsRelease(kSize, 119, "1.1.9")}));
    // The argument is the lowest build that will do. Build 119 is newer than the running build 1
    // but below 120, so it counts as not published; with 0 the same manifest offers an update, and
    // the old error is cleared.
    await(controller_->check(120));
    EXPECT_EQ(state().errorCode, updateCode::notPublished) << "the website lags the build the service demands";
    await(controller_->check(0));
    EXPECT_EQ(state().phase, UpdatePhase::available);
    EXPECT_FALSE(state().errorCode);
    EXPECT_FALSE(state().errorDetails);
}

TEST_F(UpdateControllerTest, AHostThatMayNotUpdateItselfIsUnsupported) {
    // First the runner names a channel that may not update, then no runner answers at all. The
    // order matters because the second step removes the handler that the first one needs.
    for (const bool runnerSide : {true, false}) {
        if (runnerSide) {
            useChannel(QStringLiteral("development"));
        } else {
            messenger_->setMethodCallHandler(kUpdatesChannel, {});
        }
        await(controller_->check(0));
        EXPECT_EQ(state().phase, UpdatePhase::failed);
        EXPECT_EQ(state().errorCode, updateCode::buildUnsupported) << runnerSide;
    }
    // Both refusals come before the network: the manifest was not requested even once.
    EXPECT_TRUE(service().requests(QStringLiteral("GET"), QStringLiteral("/updates/latest.json")).isEmpty());
}

TEST_F(UpdateControllerTest, CancellingACheckEndsIdleAndADownloadPausedWithoutAnEvent) {
    // The 20-second delay keeps the check in flight, and the wait below makes sure that the
    // request has arrived, so cancel() meets a running check.
    service().script({.path = QStringLiteral("/updates/latest.json"), .times = 1, .body = QByteArray("{}"),
                      .delayMs = 20000});
    auto checking = controller_->check(0);
    ASSERT_TRUE(test::spinUntil([this] { return !service().requests().isEmpty(); }));
    controller_->cancel();
    await(std::move(checking));
    EXPECT_EQ(state().phase, UpdatePhase::idle);
    EXPECT_FALSE(state().errorCode);

    service().reset();
    publish(Json::array({test::windowsRelease(kSize)}));
    await(controller_->check(0));
    ASSERT_EQ(state().phase, UpdatePhase::available);
    // The answer stops after 50000 of the 200000 bytes, which gives the cancel a fixed point to
    // act on. It is used once, so the later download gets the usual answer.
    service().script({.path = state().artifact->url.path(), .times = 1, .body = test::generatedBytes(0, kSize),
                      .stallAfterBytes = 50000, .stallMs = 20000});
    const QMetaObject::Connection pausing =
        QObject::connect(controller_.get(), &StateNotifierBase::stateChanged, controller_.get(), [this] {
            if (state().phase == UpdatePhase::downloading && state().receivedBytes >= 50000) {
                controller_->cancel();
            }
        });
    await(controller_->download());
    // The resumed download starts at 50000 bytes or above, so a listener left connected would
    // cancel it again.
    QObject::disconnect(pausing);
    EXPECT_EQ(state().phase, UpdatePhase::paused);
    EXPECT_EQ(state().receivedBytes, 50000);
    EXPECT_TRUE(store_->events().isEmpty());

    await(controller_->download());
    EXPECT_EQ(state().phase, UpdatePhase::ready);
    // Pausing kept the first 50000 bytes, numbered 0 to 49999, so the request continues at 50000.
    EXPECT_EQ(downloads().last().header("range"), QByteArray("bytes=50000-"));
}

TEST_F(UpdateControllerTest, AnExpiredManifestBlocksDownloadAndInstallUntilANewCheck) {
    publish(Json::array({test::windowsRelease(kSize)}));
    await(controller_->check(0));
    // Time moves on only after the check has succeeded, so the manifest expires while the
    // controller already holds it. Both later steps have to look at the clock again.
    now_ = now_.addDays(31);
    await(controller_->download());
    EXPECT_EQ(state().errorCode, updateCode::manifestExpired);
    await(controller_->install(QStringLiteral("en"), 0));
    EXPECT_EQ(state().errorCode, updateCode::manifestExpired);
    EXPECT_TRUE(downloads().isEmpty());
}

TEST_F(UpdateControllerTest, InstallingHandsTheProvedFileToTheRunnerWhichRefusesHere) {
    publish(Json::array({test::windowsRelease(kSize)}));
    await(controller_->check(0));
    await(controller_->install(QStringLiteral("en"), 0));
    EXPECT_EQ(state().errorCode, updateCode::notDownloaded);

    await(controller_->download());
    // Now the file exists, so the call gets as far as the runner. Its refusal arrives as a
    // PlatformException, which the controller turns into a failed phase with an update code.
    await(controller_->install(QStringLiteral("en"), 0));
    EXPECT_EQ(state().phase, UpdatePhase::failed);
    EXPECT_EQ(state().errorCode, updateCode::buildUnsupported);
    EXPECT_EQ(state().errorDetails->event().errorType, QStringLiteral("PlatformException"));
}

TEST_F(UpdateControllerTest, TheRunnersUpdateErrorsFailTheUpdateUntilTheControllerIsDisposed) {
    publish(Json::array({test::windowsRelease(kSize)}));
    await(controller_->check(0));
    // Plays the runner's part by sending an updateError to the app over the updates channel.
    const auto report = [this](QVariantMap arguments) {
        return await(messenger_->invokeApp(kUpdatesChannel, QStringLiteral("updateError"), std::move(arguments)));
    };
    report({{QStringLiteral("code"), QStringLiteral("UPDATE_NOT_A_RUNNER_CODE")}});
    EXPECT_EQ(state().phase, UpdatePhase::available) << "an unknown code is ignored";
    report({{QStringLiteral("code"), QStringLiteral("UPDATE_MACOS_READ_ONLY")}, {QStringLiteral("nativeCode"), 30}});
    EXPECT_EQ(state().phase, UpdatePhase::failed);
    EXPECT_EQ(state().errorCode, QStringLiteral("UPDATE_MACOS_READ_ONLY"));
    // The runner's nativeCode ends up in the event as its osCode.
    EXPECT_EQ(state().errorDetails->event().osCode, 30);

    controller_->dispose();
    // Disposing removes the controller's handler, so the message finds no receiver and throws. The
    // state stays readable and keeps the earlier error.
    EXPECT_THROW(report({{QStringLiteral("code"), QStringLiteral("UPDATE_MACOS_FAILED")}}), MissingPluginException);
    EXPECT_EQ(state().errorCode, QStringLiteral("UPDATE_MACOS_READ_ONLY"));
}

}  // namespace
}  // namespace verdane
