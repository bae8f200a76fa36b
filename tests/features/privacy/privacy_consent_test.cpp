/*
 * Checks how consent to the privacy notice is stored, rolled back and shown. The controller tests
 * run against a real preferences file in a temporary folder, and failures are made real too: the
 * file's place is blocked by a folder, the time limit is zero, or the disk is full. The page tests
 * add a shown widget on top of the same store and drive it with mouse clicks, finding its buttons
 * by object name. A controller is created after the stored value has been prepared, because its
 * first state is checked against that value.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_wrapped_label.h"
#include "features/privacy/application/privacy_consent_controller.h"
#include "features/privacy/domain/privacy_notice.h"
#include "features/privacy/presentation/privacy_consent_page.h"

#include "tests/core/storage/full_filesystem.h"
#include "tests/support/async.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using namespace std::chrono_literals;

// The tests write and read this entry directly, so it has to be the same key the controller uses.
// With another spelling, the accepted case of the first test would no longer count as consent.
const QString key = QStringLiteral("privacy_notice_accepted_revision");

// The member order matters: the file path is built from the folder, and the store is opened on
// that path. Members are destroyed in reverse, so the fixture lets go of its store before the
// folder is deleted.
struct PrivacyConsentTest : ::testing::Test {
    QTemporaryDir home;
    QString file = home.filePath(QStringLiteral("preferences.json"));
    std::shared_ptr<PreferencesStore> preferences = test::await(PreferencesStore::open(file));

    // Waits for the write to end, so a controller created on the next line already finds the
    // value.
    void store(PreferencesStore::Value value) { test::await(preferences->setValue(key, std::move(value))); }
    // Every later write of the store fails: its file's place is taken by a folder.
    void breakWrites() {
        // The file has to go first, because a folder can't be created where a file stands. The
        // result is ignored, as there may be no file yet; only the folder is asserted.
        QFile::remove(file);
        ASSERT_TRUE(QDir().mkpath(file));
    }
    // Each call gives a new controller over the same store, which stands for a new start of the
    // app without reopening the file.
    std::shared_ptr<PrivacyConsentController> controller(std::chrono::milliseconds limit = 5s) {
        return std::make_shared<PrivacyConsentController>(preferences, limit);
    }
};

TEST_F(PrivacyConsentTest, OnlyTheCurrentRevisionCountsAsConsent) {
    EXPECT_FALSE(controller()->state());  // nothing stored
    // The match is exact in text and in type: a trailing space is enough to refuse the current
    // revision, and so is the same date kept as the integer 20261019.
    const std::pair<PreferencesStore::Value, bool> cases[] = {
        {QStringLiteral("2026-10-19"), true},
        {QStringLiteral("2025-06-01"), false},
        {QStringLiteral("2026-10-19 "), false},
        {qint64(20261019), false},
    };
    for (const auto& [stored, accepted] : cases) {
        store(stored);
        EXPECT_EQ(controller()->state(), accepted) << preferenceTypeName(stored).toStdString();
    }
}

TEST_F(PrivacyConsentTest, AcceptStoresTheRevisionOnceForPressesThatOverlap) {
    auto consent = controller();
    QSignalSpy changes(consent.get(), &StateNotifierBase::stateChanged);
    bool first = false, second = false;
    // The coroutine takes its data as parameters and not as captures, because captures live in the
    // lambda object and not in the coroutine frame. The two references stay valid, since the test
    // waits here until the task has ended.
    test::await([](auto consent, bool& first, bool& second) -> QCoro::Task<> {
        // Both calls are made before either result is awaited, so the second press arrives while
        // the first is still unanswered. Awaiting the first before calling the second would test
        // two presses in sequence instead.
        auto a = consent->accept();
        auto b = consent->accept();
        first = co_await std::move(a);
        second = co_await std::move(b);
    }(consent, first, second));
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_TRUE(consent->state());
    // Two successful answers but one state change: the second press must not notify the listeners
    // again.
    EXPECT_EQ(changes.count(), 1);
    // A second store opened on the same path shows what reached the file, not what the first store
    // holds in memory.
    auto reopened = test::await(PreferencesStore::open(file));
    EXPECT_EQ(reopened->getString(key), QStringLiteral("2026-10-19"));
}

TEST_F(PrivacyConsentTest, FailedOrLateWritePutsThePreviousValueBack) {
    struct Case {
        const char* name;
        std::optional<PreferencesStore::Value> previous;
        bool failWrites;
        std::chrono::milliseconds limit;
    };
    // The first two cases fail in the write itself, with five seconds to spare. The last leaves
    // the file writable and gives no time at all, so the limit alone has to turn the result into a
    // failure.
    const Case cases[] = {
        {"failed write over an older revision", QStringLiteral("2025-06-01"), true, 5s},
        {"failed write over nothing", std::nullopt, true, 5s},
        {"write over the time limit", QStringLiteral("2025-06-01"), false, 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one store, so the entry of the last case is removed first. This and the
        // seeding below need a working file and therefore come before the writes are broken.
        test::await(preferences->remove(key));
        if (c.previous) {
            store(*c.previous);
        }
        if (c.failWrites) {
            breakWrites();
        }
        auto consent = controller(c.limit);
        EXPECT_FALSE(test::await(consent->accept()));
        EXPECT_FALSE(consent->state());
        // Compares optionals: with no previous value the key has to be absent again, not present
        // with an empty text.
        EXPECT_EQ(preferences->value(key), c.previous);
        // Takes the blocking folder away, otherwise the next case could neither remove nor seed
        // its value.
        QDir(file).removeRecursively();
    }
}

// On a full disk the write used to look stored while it emptied the file,
// and the next start could not open the preferences at all.
TEST(PrivacyConsentOnAFullDisk, AcceptFailsAndTheFileStillHoldsThePreviousRevision) {
    test::FullFilesystem disk;
    SKIP_WITHOUT_FULL_FILESYSTEM(disk);
    const QString file = disk.filePath(QStringLiteral("shared_preferences.json"));
    auto preferences = test::await(PreferencesStore::open(file));
    test::await(preferences->setString(key, QStringLiteral("2025-06-01")));
    // The disk is filled only after the older revision has been written, so the one write that
    // meets the full disk is that of accept().
    disk.fill();
    auto consent = std::make_shared<PrivacyConsentController>(preferences, 5s);
    EXPECT_FALSE(test::await(consent->accept()));
    EXPECT_FALSE(consent->state());
    EXPECT_EQ(preferences->getString(key), QStringLiteral("2025-06-01"));
    // Space is given back before the file is opened again, so the last check depends on what the
    // failed write left in the file and not on the disk being full.
    disk.release();
    EXPECT_EQ(test::await(PreferencesStore::open(file))->getString(key), QStringLiteral("2025-06-01"));
}

// The page is the last member and so is destroyed first, before the counters its two callbacks
// raise through the captured fixture.
struct PrivacyConsentPageTest : PrivacyConsentTest {
    int policyOpened = 0;
    int agreementOpened = 0;
    std::unique_ptr<PrivacyConsentPage> page;

    void show(std::shared_ptr<PrivacyConsentController> consent) {
        page = std::make_unique<PrivacyConsentPage>(
            consent,
            LegalDocumentOpeners{[this](QWidget*) { ++policyOpened; }, [this](QWidget*) { ++agreementOpened; }});
        page->resize(800, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // The button of the view shown now.
    QPushButton* button(const char* key) const {
        // Several views may hold a button of the same name, so the first one visible within the
        // page is taken. A null result means that the current view doesn't offer the button, which
        // some tests expect. The parameter is an object name and hides the preference key of the
        // same name above.
        for (QPushButton* b : page->findChildren<QPushButton*>(QString::fromLatin1(key))) {
            if (b->isVisibleTo(page.get())) {
                return b;
            }
        }
        return nullptr;
    }
    bool showsSaveFailure() const {
        const auto lines = page->findChildren<QLabel*>(QStringLiteral("privacy-notice-save-failed"));
        return std::any_of(lines.begin(), lines.end(), [this](QLabel* line) { return line->isVisibleTo(page.get()); });
    }
    void click(const char* key) {
        QPushButton* b = button(key);
        ASSERT_NE(b, nullptr) << key;
        ASSERT_TRUE(b->isEnabled()) << key;
        QTest::mouseClick(b, Qt::LeftButton);
        // Lets the events queued by the click run, so the next lookup sees the view that the click
        // led to.
        test::runPendingEvents();
    }
};

TEST_F(PrivacyConsentPageTest, NoticeDeclineReviewAndTheTwoDocuments) {
    show(controller());
    ASSERT_NE(page->findChild<QWidget*>(QStringLiteral("privacy-first-launch-notice")), nullptr);
    click("privacy-notice-policy");
    click("privacy-notice-agreement");
    EXPECT_EQ(policyOpened, 1);
    EXPECT_EQ(agreementOpened, 1);

    click("privacy-notice-decline");
    EXPECT_TRUE(page->declined());
    EXPECT_EQ(button("privacy-notice-agree"), nullptr);
    click("privacy-notice-policy");  // the declined view links the documents too
    EXPECT_EQ(policyOpened, 2);
    click("privacy-notice-review");
    EXPECT_FALSE(page->declined());
    EXPECT_NE(button("privacy-notice-agree"), nullptr);
    EXPECT_FALSE(preferences->containsKey(key));  // declining stores nothing
}

TEST_F(PrivacyConsentPageTest, FailedAgreeShowsTheErrorUntilTheNextAgree) {
    store(QStringLiteral("2025-06-01"));
    breakWrites();
    auto consent = controller();
    show(consent);
    click("privacy-notice-agree");
    // Saving goes on after the click has returned, so the outcome is read only once the page says
    // it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->saving(); }, 5000));
    EXPECT_TRUE(page->saveFailed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsSaveFailure(); }, 1000));
    EXPECT_TRUE(button("privacy-notice-agree")->isEnabled());
    EXPECT_TRUE(button("privacy-notice-decline")->isEnabled());
    EXPECT_EQ(preferences->getString(key), QStringLiteral("2025-06-01"));

    click("privacy-notice-decline");
    click("privacy-notice-review");
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsSaveFailure(); }, 1000));  // still the last outcome

    // With the folder gone the store can write again, and the same controller and page can succeed
    // without being rebuilt.
    QDir(file).removeRecursively();
    click("privacy-notice-agree");
    EXPECT_FALSE(showsSaveFailure());  // cleared as the new attempt starts
    ASSERT_TRUE(QTest::qWaitFor([&] { return consent->state(); }, 5000));
}

// The notice is drawn in the theme of the window it is shown in: the glass
// panel for the glass family, body text in that theme's on-surface colour.
TEST_F(PrivacyConsentPageTest, TheNoticeTakesTheThemeOfItsWindow) {
    for (const AppThemePresetInfo& info : appThemePresets()) {
        SCOPED_TRACE(info.storageValue);
        const std::shared_ptr<const AppTheme> theme = AppThemeFactory::build(info.preset);
        QWidget window;
        AppTheme::apply(&window, theme);
        auto* layout = new QVBoxLayout(&window);
        // The layout hands the page to the window as its child, so the window deletes it at the
        // end of each round.
        layout->addWidget(new PrivacyConsentPage(controller(), LegalDocumentOpeners{}));
        window.resize(800, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto* notice = window.findChild<QWidget*>(QStringLiteral("privacy-first-launch-notice"));
        ASSERT_NE(notice, nullptr);
        // Compares two truth values, so the test also fails when a theme outside the glass family
        // gets the glass surface.
        EXPECT_EQ(notice->findChild<QWidget*>(QStringLiteral("adaptive-liquid-dialog-surface")) != nullptr,
                  info.family == AppThemeFamily::liquidGlass);
        const auto paragraphs = notice->findChildren<AppWrappedLabel*>();
        ASSERT_FALSE(paragraphs.isEmpty());
        for (const AppWrappedLabel* paragraph : paragraphs) {
            EXPECT_EQ(paragraph->palette().color(QPalette::WindowText), theme->scheme.onSurface)
                << paragraph->text().toStdString();
        }
    }
}

}  // namespace
}  // namespace verdane
