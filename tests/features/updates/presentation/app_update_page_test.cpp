/*
 * Drives the update page as a user would, with a real controller and a local update server behind
 * it. Each page test publishes a release or changes the channel, opens the page, and then compares
 * the visible widgets and their texts with the controller's phase and the recorded download
 * requests. Work runs on the event loop, so the tests poll for a dialog or a phase before they act
 * on it. The failure texts are also checked alone, without a page.
 */
#include "core/localization/app_localizations.h"
#include "core/localization/topic_texts.h"
#include "features/updates/domain/update_failure.h"
#include "features/updates/presentation/update_failure_text.h"
#include "tests/features/updates/presentation/update_page_fixture.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::spinUntil;

const AppLocalizations english = lookupAppLocalizations(AppLocale{QStringLiteral("en"), {}, {}});

// Looks up the expected wording by key, so most checks follow the translation files instead of
// repeating their sentences.
QString update(const char* key) { return updateText(english, QString::fromLatin1(key)); }

class AppUpdatePageTest : public test::UpdatePageTest {};

TEST_F(AppUpdatePageTest, AWindowsHostIsOfferedInstallWhichDownloadsFirst) {
    publish(Json::array({test::windowsRelease(262'144)}));
    open();
    ASSERT_TRUE(checked());
    EXPECT_EQ(status(), update("available"));
    EXPECT_EQ(label("update-current"), QStringLiteral("Current version: 1.0.0 (1)"));
    EXPECT_EQ(label("update-new"), QStringLiteral("New version: 1.0.1 (2) · 0.3 MB"));
    EXPECT_EQ(label("update-notes"), QStringLiteral("Fixes"));
    EXPECT_EQ(label("update-platform-note"), update("data"));
    EXPECT_TRUE(shown("update-windows-note"));
    EXPECT_TRUE(shown("install-update"));
    EXPECT_TRUE(shown("check-update"));
    EXPECT_FALSE(shown("download-update")) << "Windows hosts have no download button";
    EXPECT_FALSE(shown("pause-update"));
    EXPECT_FALSE(shown("update-error-details"));

    // "Not now" changes nothing.
    auto declining = page_->runInstall();
    ASSERT_TRUE(spinUntil([] { return test::shownRoute() != nullptr; }));
    EXPECT_EQ(test::shownRoute()->findChild<QLabel*>(QStringLiteral("update-install-text"))->text(),
              update("windowsConfirm"));
    test::shownRoute()->findChild<QPushButton*>(QStringLiteral("update-install-cancel"))->click();
    test::await(std::move(declining));
    // Declining leaves the phase as it was, and no download has been started.
    EXPECT_EQ(page_->controller()->state().phase, UpdatePhase::available);
    EXPECT_TRUE(downloads().isEmpty());

    button("install-update")->click();
    // The declined dialog can still be the shown route while it closes. Without the closing()
    // check the test could click in the old dialog instead of the new one.
    ASSERT_TRUE(spinUntil([] { return test::shownRoute() != nullptr && !test::shownRoute()->closing(); }));
    test::shownRoute()->findChild<QPushButton*>(QStringLiteral("update-install-confirm"))->click();
    ASSERT_TRUE(spinUntil([this] { return page_->controller()->state().phase == UpdatePhase::failed; }, 10000));
    EXPECT_EQ(downloads().size(), 1) << "install downloads first on Windows";
    // The proved file stays in the state although the install step failed.
    EXPECT_TRUE(page_->controller()->state().downloadedFile);
    // No installer runs on this system: the runner refuses after proving the file, and the page
    // says so instead of calling this website build a development or store build.
    EXPECT_EQ(page_->controller()->state().errorCode, updateCode::buildUnsupported);
    EXPECT_EQ(status(), QStringLiteral("This feature is unavailable on this device."));
    EXPECT_TRUE(shown("update-error-details"));
    EXPECT_TRUE(shown("check-update"));
}

TEST(UpdateFailureTextTest, OnlyAnInstallStepThisSystemCannotRunIsUnavailableOnTheDevice) {
    const AppLocalizations chinese = lookupAppLocalizations(AppLocale{QStringLiteral("zh"), {}, QStringLiteral("CN")});
    struct Case {
        QString code;
        std::optional<UpdatePhase> step;
        // A reference, so the texts have to outlive the table; both objects do.
        const AppLocalizations& texts;
        QString shown;
    };
    // The device sentence needs both the unsupported-build code and the installing step. The same
    // code while checking, or with no step recorded, keeps the general text, and another code in
    // the installing step keeps its own.
    const Case cases[] = {
        {updateCode::buildUnsupported, UpdatePhase::installing, english, "This feature is unavailable on this device."},
        {updateCode::buildUnsupported, UpdatePhase::installing, chinese, "当前设备暂不支持此功能。"},
        {updateCode::buildUnsupported, UpdatePhase::checking, english, update("unsupported")},
        {updateCode::buildUnsupported, std::nullopt, english, update("unsupported")},
        {updateCode::installerMissing, UpdatePhase::installing, english, update("launchmissing")},
    };
    for (const Case& c : cases) {
        UpdateState state;
        state.phase = UpdatePhase::failed;
        state.errorCode = c.code;
        state.failedStep = c.step;
        EXPECT_EQ(updateFailureText(c.texts, state), c.shown) << c.code.toStdString();
    }
}

TEST_F(AppUpdatePageTest, ABuildThatMayNotUpdateItselfShowsOnlyTheChannelNote) {
    // Set before open(), because the page decides while opening whether it gets a controller at
    // all.
    useChannel(QStringLiteral("development"));
    open();
    // Gives a check started by mistake the chance to send its request, so that the empty list
    // below means something.
    test::runPendingEvents();
    EXPECT_EQ(page_->controller(), nullptr);
    EXPECT_TRUE(shown("app-update-channel-managed"));
    EXPECT_EQ(label("app-update-channel-managed"), update("channelManaged"));
    EXPECT_TRUE(shown("app-refresh-app-bar-title"));
    EXPECT_FALSE(shown("update-status"));
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST_F(AppUpdatePageTest, TheDemandedBuildMissingFromTheWebsiteIsNotPublished) {
    publish(Json::array({test::windowsRelease(1000, 119, "1.1.9")}));
    // The page is opened with build 120 demanded, while the website offers only 119. An older
    // release does not count as an update here, so no install button appears.
    open(120);
    ASSERT_TRUE(checked());
    EXPECT_EQ(status(), update("unpublished"));
    EXPECT_FALSE(shown("install-update"));
}

TEST_F(AppUpdatePageTest, LeavingThePageDuringADownloadPausesItAndTheNextVisitChecksAgain) {
    publish(Json::array({test::windowsRelease(200'000)}));
    open();
    ASSERT_TRUE(checked());
    const UpdateArtifact artifact = *page_->controller()->state().artifact;
    // The server stops at 60,000 of 200,000 bytes for 20 s, longer than the 10 s wait below, so
    // the download is still open when the page closes.
    service().script({.path = artifact.url.path(), .times = 1, .body = test::generatedBytes(0, 200'000),
                      .stallAfterBytes = 60'000, .stallMs = 20'000});
    // The shared pointer keeps the controller readable after the page is gone.
    std::shared_ptr<UpdateController> controller = container().read(updateControllerProvider);
    auto downloading = controller->download();
    ASSERT_TRUE(spinUntil([&] { return controller->state().receivedBytes >= 60'000; }, 10000));
    EXPECT_TRUE(shown("pause-update"));
    EXPECT_FALSE(shown("check-update"));
    // 60,000 and 200,000 bytes, each rounded to one decimal: 0.06 becomes 0.1.
    EXPECT_EQ(label("update-progress-text"), QStringLiteral("0.1 / 0.2 MB"));
    closePage();
    // Closing the page must end the download by itself; the await returns long before the server's
    // stall is over if it does.
    test::await(std::move(downloading));
    EXPECT_EQ(controller->state().phase, UpdatePhase::paused);
    // Leaving is a pause and not a failure, so no error code is kept.
    EXPECT_FALSE(controller->state().errorCode);

    open();
    ASSERT_TRUE(checked());
    EXPECT_EQ(status(), update("available")) << "the visit checks again";
    // The bytes already fetched are still shown, although the phase has gone back to available.
    EXPECT_EQ(label("update-progress-text"), QStringLiteral("0.1 / 0.2 MB"));
}

}  // namespace
}  // namespace verdane
