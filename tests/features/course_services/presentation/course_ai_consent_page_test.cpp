// The consent page over the test service's seeded consents: its status as a
// chip, and the page that stays built behind the accept dialog.
#include "features/course_services/presentation/pages/course_ai_consent_pages.h"

#include "features/tavix/presentation/widgets/tavix_ui.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Opens consent pages as children of one themed window and finds their widgets by object name. A
// page loads its consent asynchronously, so open() waits on the controller's state before a test
// touches the widgets, and the tests wait again after each click that starts work. The window has
// a Chinese locale, on which the expected status texts depend.
class CourseAiConsentPageTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
        window_ = std::make_unique<ThemedWindow>(AppThemePreset::classicLight, QSize(720, 1000));
        window_->widget.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        publishApp(&window_->widget);
    }
    void TearDown() override {
        // The pages are children of the window and hold the app's container, so they go first.
        // Running the pending events then lets deferred work finish before the app is torn down.
        window_.reset();
        runPendingEvents();
        SignedInAppTest::TearDown();
    }
    CourseAiConsentPage* open(const QString& id) {
        auto* page = new CourseAiConsentPage(container(), id, &window_->widget);
        page->resize(window_->widget.size());
        page->show();
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. After a
        // timeout the page is still returned and the test goes on with a recorded failure.
        EXPECT_TRUE(spinUntil([&] { return page->controller()->state().consent && !page->controller()->state().busy; }));
        return page;
    }
    template <typename W = QWidget>
    static W* named(QWidget* page, const char* name) {
        return page->findChild<W*>(QString::fromLatin1(name));
    }

    std::unique_ptr<ThemedWindow> window_;
};

TEST_F(CourseAiConsentPageTest, TheStatusIsAChipInTheAppLanguage) {
    struct Case {
        const char* id;
        QString status;
    };
    for (const Case& c : {Case{"c-essay", "等待你确认"}, Case{"c-summary", "生成中"}, Case{"c-old", "已生成"}}) {
        CourseAiConsentPage* page = open(QString::fromLatin1(c.id));
        const auto* chip = named<TavixStatusChip>(page, "course-ai-consent-status");
        ASSERT_NE(chip, nullptr) << c.id;
        EXPECT_EQ(chip->text(), c.status) << c.id;
        // Without this the page would stay in the window as a child beside the one opened next.
        delete page;
    }
}

// The accept dialog opens over a picture of the page taken at once: the page
// it shows must be the one already on screen, not one built anew and not yet
// shown.
TEST_F(CourseAiConsentPageTest, ThePageStaysShownBehindTheAcceptDialog) {
    CourseAiConsentPage* page = open(QStringLiteral("c-essay"));
    QTest::mouseClick(named<QPushButton>(page, "course-ai-consent-view-price"), Qt::LeftButton);
    QPushButton* accept = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // Looked up again on every pass, since the accept button may not exist until the quote has
        // arrived.
        accept = named<QPushButton>(page, "course-ai-consent-accept");
        return accept && accept->isEnabled() && accept->isVisible();
    }));
    // A QPointer turns null when its widget is deleted, so the checks after the click show whether
    // the page was rebuilt, without touching a dangling pointer.
    const QPointer<QWidget> card = named(page, "course-ai-consent-card");
    const QPointer<QPushButton> decline = named<QPushButton>(page, "course-ai-consent-decline");
    QTest::mouseClick(accept, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
    // The action counts as running for as long as the dialog is open, which is what disables the
    // other button.
    EXPECT_TRUE(page->controller()->state().busy);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    ASSERT_TRUE(decline);
    EXPECT_FALSE(decline->isEnabled()) << "one action at a time";

    auto* cancel = shownRoute()->findChild<QPushButton*>(QStringLiteral("consent-dialog-cancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Cancelling must end the busy state. The same decline button, not a new one, is then expected
    // to be enabled again.
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->state().busy; }));
    ASSERT_TRUE(decline);
    EXPECT_TRUE(decline->isEnabled());
    EXPECT_TRUE(named(page, "course-ai-consent-quote")) << "a cancelled accept keeps the quote";
}

}  // namespace
}  // namespace verdane::test
