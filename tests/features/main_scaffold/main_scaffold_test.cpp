/*
 * Runs the whole app for a signed-in user and checks how the window size, the router's path and
 * the feature menu's visible entries decide which navigation is shown and what it highlights. The
 * fixture's start() must run before the other helpers, since it opens the app and creates the root
 * widget they search. Tests then click or drag, let pending events run through settle(), and read
 * the outcome from the router's path and stack, the providers and the widgets. The side navigation
 * and its button are also tested alone, without the app.
 */
#include "app/app_router_provider.h"
#include "app/my_app.h"
#include "app/app_start_values.h"
#include "core/di/provider.h"
#include "core/navigation/router_view.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "core/theme/app_theme_surface.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/main_scaffold/application/main_scaffold_providers.h"
#include "features/main_scaffold/presentation/drag_select_navigation_bar.h"
#include "features/main_scaffold/presentation/expanded_side_navigation.h"
#include "features/main_scaffold/presentation/main_scaffold_page.h"
#include "features/main_scaffold/presentation/side_navigation_button.h"
#include "features/main_scaffold/presentation/side_navigation_items.h"

#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using Layout = MainScaffoldPage::Layout;

// A signed-in user past the privacy notice, in a window of the given size.
struct MainScaffoldTest : test::SignedInAppTest {
    std::unique_ptr<MyApp> root;

    // The preferences are written before start() opens the app, so it comes up past the notice and
    // in English. Texts such as "Goals" and "Settings" are compared in that language.
    void SetUp() override {
        SignedInAppTest::SetUp();
        const std::shared_ptr<PreferencesStore> preferences = test::await(PreferencesStore::open());
        test::await(
            preferences->setString(QStringLiteral("privacy_notice_accepted_revision"), QStringLiteral("2026-10-19")));
        test::await(preferences->setString(QStringLiteral("language_code"), QStringLiteral("en")));
    }
    void TearDown() override {
        // The widgets were built on the container, so they go before the base class tears its part
        // down.
        root.reset();
        SignedInAppTest::TearDown();
    }
    // visible names the feature entries to show: nullopt shows every entry, an empty set hides
    // those the menu controls, and a set without "settings" moves Settings behind the overflow
    // entry of the side navigation.
    void start(QSize size, AppThemePreset preset = AppThemePreset::classicLight,
               std::optional<QSet<QString>> visible = std::nullopt) {
        // The menu's entries are the test's, not the stored preferences'.
        openApp({.signIn = QStringLiteral("u1"),
                 .startValues = [preset](AppStartValues& values) { values.preset = preset; },
                 .overrides = {test::unwired(scaffoldFeatureMenuProvider)}});
        // Set before MyApp is built, so the first layout already uses the test's menu.
        container().read(scaffoldFeatureMenuProvider)->setState(visible);
        root = std::make_unique<MyApp>(container(), LegalDocumentOpeners{});
        root->resize(size);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        settle();
    }
    // Several rounds, because handling one event can post further ones. processEvents() does not
    // carry out deleteLater() calls made outside a running event loop, so those deletions are sent
    // explicitly; otherwise findChild() could still return widgets that a rebuild has dropped.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void resize(QSize size) {
        root->resize(size);
        settle();
    }
    AppRouter& router() { return *container().read(goRouterProvider); }
    // Looked up at each call instead of being stored, so that navigation which rebuilds the page
    // leaves no stale pointer behind.
    MainScaffoldPage* scaffold() const { return root->findChild<MainScaffoldPage*>(); }
    // Going replaces the router's stack, unlike router().push(). A test that needs a page
    // underneath has to push.
    void go(const QString& path) {
        router().go(path);
        settle();
    }
    // The last choice as the provider stores it, which can differ from scaffold()->currentIndex()
    // until the page has corrected it.
    int selectedIndex() { return container().read(selectedIndexProvider)->state(); }
    // A missing bar and a hidden one both count as not shown.
    bool appBarShown() const {
        auto* bar = scaffold()->findChild<QWidget*>(QStringLiteral("main-scaffold-app-bar"));
        return bar && bar->isVisible();
    }
};

TEST_F(MainScaffoldTest, LayoutFollowsTheWindowAt840AndTheSideNavigationWidthAt1280) {
    struct Case {
        QSize window;
        Layout layout;
        int sideWidth;  // 0: no side navigation
    };
    start({839, 600});
    // Width alone does not decide: the square 1300x1300 window stays compact, while 840x839, one
    // pixel wider than tall, is expanded. The side navigation is 88 wide up to a window width of
    // 1279 and 224 from 1280.
    for (const Case& c : {Case{{839, 600}, Layout::compact, 0}, Case{{840, 600}, Layout::expanded, 88},
                          Case{{1279, 800}, Layout::expanded, 88}, Case{{1280, 800}, Layout::expanded, 224},
                          Case{{1300, 1300}, Layout::compact, 0}, Case{{840, 839}, Layout::expanded, 88}}) {
        // One running app is resized from case to case, so the checks also prove that the previous
        // layout's navigation is gone after the switch.
        resize(c.window);
        SCOPED_TRACE(std::to_string(c.window.width()) + "x" + std::to_string(c.window.height()));
        EXPECT_EQ(scaffold()->layoutMode(), c.layout);
        if (c.sideWidth) {
            ASSERT_NE(scaffold()->sideNavigation(), nullptr);
            EXPECT_EQ(scaffold()->sideNavigation()->width(), c.sideWidth);
            EXPECT_EQ(scaffold()->bottomBar(), nullptr);
        } else {
            EXPECT_EQ(scaffold()->sideNavigation(), nullptr);
            ASSERT_NE(scaffold()->bottomBar(), nullptr);
            EXPECT_TRUE(scaffold()->bottomBar()->isVisible());
        }
    }
}

TEST_F(MainScaffoldTest, CurrentSectionComesFromThePathElseTheLastChoiceClamped) {
    start({600, 800}, AppThemePreset::classicLight,
          QSet<QString>{QStringLiteral("agent-center"), QStringLiteral("settings")});
    // Without Practice the sections are home, Goals and Inspirations, so Inspirations has index 2
    // here and not the 3 it has when every section is shown.
    EXPECT_EQ(scaffold()->sections().size(), 3);  // no practice section
    go(QStringLiteral("/inspirations"));
    EXPECT_EQ(scaffold()->currentIndex(), 2);
    EXPECT_EQ(selectedIndex(), 2);

    // Three sections allow indexes 0 to 2, so the stored 3 lies past the end and has to come back
    // as 2 in both the page and the provider.
    container().read(selectedIndexProvider)->setState(3);
    go(QStringLiteral("/inspirations/assistants"));
    EXPECT_EQ(scaffold()->currentIndex(), 2);
    EXPECT_EQ(selectedIndex(), 2);                      // clamped after the frame
    EXPECT_EQ(scaffold()->layoutMode(), Layout::bare);  // a sub-page stands alone

    go(QStringLiteral("/practice"));  // hidden section: matches none
    EXPECT_EQ(scaffold()->layoutMode(), Layout::bare);
    go(QStringLiteral("/goals"));
    EXPECT_EQ(scaffold()->layoutMode(), Layout::compact);
    EXPECT_EQ(scaffold()->findChild<QLabel*>(QStringLiteral("main-scaffold-title"))->text(), QStringLiteral("Goals"));
}

TEST_F(MainScaffoldTest, BottomBarPressDragReleaseGoesToTheReleasedSection) {
    start({600, 800});
    DragSelectNavigationBar* bar = scaffold()->bottomBar();
    ASSERT_NE(bar, nullptr);
    const int slot = bar->width() / 4;
    // The press is in the middle of the first slot and the release in the middle of the fourth, at
    // slot * 3 + slot / 2. The release is 200 above the bar, so its x alone has to decide.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(slot / 2, 40));
    QTest::mouseMove(bar, QPoint(slot * 3 + slot / 2, 40));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(slot * 3 + slot / 2, -200));
    settle();
    EXPECT_EQ(router().path(), QStringLiteral("/inspirations"));
    EXPECT_EQ(router().stack().size(), 1u);  // going, not pushing
    EXPECT_EQ(selectedIndex(), 3);
    // The bar is fetched again, because the navigation may have rebuilt it since the press.
    EXPECT_EQ(scaffold()->bottomBar()->selectedIndex(), 3);
}

TEST_F(MainScaffoldTest, DrawerEntriesPushOverTheSectionAndBackReturnsToIt) {
    start({600, 800}, AppThemePreset::classicLight, QSet<QString>{});
    go(QStringLiteral("/goals"));
    auto* menu = scaffold()->findChild<QToolButton*>(QStringLiteral("main-scaffold-drawer-button"));
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton);
    ASSERT_TRUE(scaffold()->drawerOpen());
    EXPECT_EQ(scaffold()->findChild<QLabel*>(QStringLiteral("drawer-profile-name"))->text(), QStringLiteral("Ann"));
    EXPECT_TRUE(scaffold()
                    ->findChild<QLabel*>(QStringLiteral("drawer-version-footer"))
                    ->text()
                    .startsWith(QStringLiteral("Verdane App v")));
    // Listed whatever the feature menu hides.
    QPushButton* settings = nullptr;
    // The drawer's row is found by its accessible name, which is English because of the stored
    // language.
    for (auto* button : scaffold()->findChildren<QPushButton*>()) {
        if (button->accessibleName() == QStringLiteral("Settings")) {
            settings = button;
        }
    }
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings, Qt::LeftButton);
    settle();
    // Choosing an entry both closes the drawer and pushes the page, so the pop below must reveal
    // Goals with the drawer still closed.
    EXPECT_FALSE(scaffold()->drawerOpen());
    EXPECT_EQ(router().path(), QStringLiteral("/settings"));
    router().pop();
    settle();
    EXPECT_EQ(router().path(), QStringLiteral("/goals"));
    EXPECT_FALSE(scaffold()->drawerOpen());
    EXPECT_EQ(scaffold()->layoutMode(), Layout::compact);
}

TEST_F(MainScaffoldTest, SecondaryEntriesPushFromASectionReplaceOtherwiseAndSettingsPopsBack) {
    start({1280, 800});
    // Finds the button anew for each click, since the previous one may have rebuilt the
    // navigation. The lambda must return void for ASSERT_NE to compile in it.
    auto click = [&](const char* key) {
        auto* button = scaffold()->findChild<QAbstractButton*>(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    };
    click("expanded-settings-destination");
    EXPECT_EQ(router().stack().size(), 2u);  // pushed over the home section
    click("expanded-profile-destination");
    EXPECT_EQ(router().path(), QStringLiteral("/profile"));
    // Opening Profile from Settings swaps the top page, so the stack stays at home plus one
    // secondary page.
    EXPECT_EQ(router().stack().size(), 2u);  // replaced Settings

    // Builds a stack of three: home, Settings, Plugins. A click on Settings must then pop to the
    // page already below, leaving 2; replacing the top would leave 3 with Settings in it twice.
    router().replace(QStringLiteral("/settings"));
    router().push(QStringLiteral("/plugins"));
    settle();
    // The Settings entry stays highlighted while Plugins lies over it.
    EXPECT_TRUE(
        scaffold()->findChild<SideNavigationButton*>(QStringLiteral("expanded-settings-destination"))->selected());
    click("expanded-settings-destination");
    EXPECT_EQ(router().path(), QStringLiteral("/settings"));
    EXPECT_EQ(router().stack().size(), 2u);  // popped back to the Settings page below

    // A page below a section's root hides the app bar but keeps the section's entry selected, and
    // clicking that entry leads back to the root.
    go(QStringLiteral("/practice/credits"));
    EXPECT_FALSE(appBarShown());
    EXPECT_TRUE(scaffold()
                    ->findChild<SideNavigationButton*>(QStringLiteral("expanded-main-destination-/practice"))
                    ->selected());
    click("expanded-main-destination-/practice");
    EXPECT_EQ(router().path(), QStringLiteral("/practice"));  // back to the section root
    EXPECT_TRUE(appBarShown());
}

TEST_F(MainScaffoldTest, HiddenEntriesMoveBehindTheOverflowEntry) {
    // Just "tavix" is listed, so Settings gives up its own button, while Profile keeps its button
    // although the set does not name it.
    start({1280, 800}, AppThemePreset::classicLight, QSet<QString>{QStringLiteral("tavix")});
    go(QStringLiteral("/about"));
    auto* overflow = scaffold()->findChild<SideNavigationButton*>(QStringLiteral("expanded-feature-menu-overflow"));
    ASSERT_NE(overflow, nullptr);
    // The path /about belongs to an entry that is now hidden, so the overflow entry carries the
    // highlight in its place.
    EXPECT_TRUE(overflow->selected());
    EXPECT_NE(scaffold()->findChild<QWidget*>(QStringLiteral("expanded-profile-destination")), nullptr);
    EXPECT_EQ(scaffold()->findChild<QWidget*>(QStringLiteral("expanded-settings-destination")), nullptr);

    QTest::mouseClick(overflow, Qt::LeftButton);
    QPushButton* settingsRow = nullptr;
    // The overflow menu opens in a window of its own, outside the scaffold, so the row is searched
    // for in all top-level widgets. The wait keeps events running for up to two seconds and
    // accepts the row once it is visible.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* row = window->findChild<QPushButton*>(QStringLiteral("expanded-settings-destination-row"));
                    row && row->isVisible()) {
                    settingsRow = row;
                }
            }
            return settingsRow != nullptr;
        },
        2000));
    EXPECT_TRUE(settingsRow->isChecked());  // the hidden entry of the current path is highlighted
    QTest::mouseClick(settingsRow, Qt::LeftButton);
    // Waits for the path instead of checking it straight away, as the navigation need not be
    // finished when the click returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router().path() == QStringLiteral("/settings"); }, 2000));
    EXPECT_EQ(router().stack().size(), 1u);  // replaced About: secondary pages do not pile up

    container().read(scaffoldFeatureMenuProvider)->setState(std::nullopt);  // every entry shown
    settle();
    EXPECT_EQ(scaffold()->findChild<QWidget*>(QStringLiteral("expanded-feature-menu-overflow")), nullptr);
}

TEST(ExpandedSideNavigationTest, FallsBackToOneScrollingListWhenTooLowAndShowsTheBrandFrom620) {
    QList<SideNavigationItem> main;
    for (const char* route : {"/verdane", "/goals", "/practice", "/inspirations"}) {
        main.append({QString::fromLatin1(route), QString::fromLatin1(route), VerdaneIcon{0xE268}, QStringLiteral("x"),
                     [] {}, false});
    }
    struct Case {
        bool wide, liquid;
        int height;
        ExpandedSideNavigation::Arrangement arrangement;
        bool brand;
    };
    using A = ExpandedSideNavigation::Arrangement;
    // Pairs of neighbouring heights pin each limit: the classic list needs 313 and the liquid one
    // 289, and one pixel less falls back to scrolling. The brand entry appears from 620 in both
    // styles.
    const Case cases[] = {
        {false, false, 312, A::scrollingFallback, false},
        {false, false, 313, A::classic, false},
        {false, false, 619, A::classic, false},
        {false, false, 620, A::classic, true},
        {true, true, 288, A::scrollingFallback, false},
        {true, true, 289, A::liquid, false},
        {true, true, 620, A::liquid, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + (c.liquid ? " liquid" : " classic"));
        ExpandedSideNavigationOptions options;
        options.wide = c.wide;
        options.liquid = c.liquid;
        options.availableHeight = c.height;
        options.mainItems = main;
        ExpandedSideNavigation side(options);
        EXPECT_EQ(side.arrangement(), c.arrangement);
        EXPECT_EQ(side.hasBrandEntry(), c.brand);
        // The scrolling list must exist in the fallback and be absent in the other arrangements,
        // so the reported arrangement is checked against the real widgets.
        EXPECT_EQ(side.findChild<QWidget*>(QStringLiteral("expanded-scrollable-all-menu")) != nullptr,
                  c.arrangement == A::scrollingFallback);
    }
}

TEST(SideNavigationButtonTest, NarrowLabelsWrapToTwoLinesEndingInAnEllipsis) {
    // Declared before the buttons so that it is destroyed after them; a parent that went first
    // would try to delete children living on the stack.
    QWidget context;
    SideNavigationButton shortLabel(false, VerdaneIcon{0xE268}, nullptr, QStringLiteral("Goals"), false, {}, &context);
    SideNavigationButton longLabel(false, VerdaneIcon{0xE268}, nullptr,
                                   QStringLiteral("An entry label far too long for two narrow lines"), false, {},
                                   &context);
    EXPECT_EQ(shortLabel.width(), 64);
    EXPECT_EQ(shortLabel.height(), 72);
    EXPECT_GE(longLabel.height(), shortLabel.height());
    // The displayed label joins its lines with a newline, so splitting it shows the wrapping:
    // exactly two lines, with U+2026 closing the second where the text was cut.
    const QStringList lines = longLabel.displayedLabel().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    SideNavigationButton wide(true, VerdaneIcon{0xE268}, nullptr, QStringLiteral("Goals"), false, {}, &context);
    // A wide button has a fixed row size of 200 by 56, against 64 by 72 for a narrow one with a
    // short label.
    EXPECT_EQ(wide.size(), QSize(200, 56));
}

// A click on a side entry leaves no frame around it; the keyboard's focus shows one.
TEST(SideNavigationButtonTest, OnlyKeyboardFocusDrawsTheFocusFrame) {
    test::ThemedWindow window(AppThemePreset::classicLight, {400, 200});
    auto* other = new QLineEdit(&window.widget);
    other->setGeometry(0, 0, 100, 30);
    auto* entry = new SideNavigationButton(true, VerdaneIcon{0xE268}, nullptr, QStringLiteral("Goals"), false, {},
                                           &window.widget);
    entry->move(0, 100);
    other->show();
    entry->show();
    // hasFocus() is true only in the active window, so the window must be active before focus is
    // handed out.
    window.widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget));
    const QColor primary = AppTheme::of(entry)->scheme.primary;
    // The frame's left side runs down the middle of the entry's left edge.
    const auto frameShown = [&] {
        // Samples the entry's leftmost column at half height. As the frame may be blended with the
        // background there, a summed channel difference under 60 still counts as the primary
        // colour.
        const QColor pixel = entry->grab().toImage().pixelColor(0, entry->height() / 2);
        return std::abs(pixel.red() - primary.red()) + std::abs(pixel.green() - primary.green()) +
                   std::abs(pixel.blue() - primary.blue()) < 60;
    };
    const struct {
        const char* name;
        Qt::FocusReason reason;
        bool shown;
    } cases[] = {
        {"a click", Qt::MouseFocusReason, false},
        {"the window activating hands out focus", Qt::ActiveWindowFocusReason, false},
        {"Tab", Qt::TabFocusReason, true},
        {"Shift+Tab", Qt::BacktabFocusReason, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Focus leaves the entry first, so that the next setFocus() is a real change and delivers
        // its reason.
        other->setFocus(Qt::OtherFocusReason);
        entry->setFocus(c.reason);
        ASSERT_TRUE(entry->hasFocus());
        EXPECT_EQ(frameShown(), c.shown);
    }
    // A key pressed on an entry a click focused shows where the keyboard is.
    other->setFocus(Qt::OtherFocusReason);
    entry->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(entry, Qt::Key_Space);
    EXPECT_TRUE(frameShown());
}

TEST_F(MainScaffoldTest, GlassListPressDragReleaseOpensTheReleasedEntry) {
    // The liquid glass preset gives the side navigation the list that tracks a drag itself; the
    // window is wide enough for the expanded layout.
    start({1300, 800}, AppThemePreset::liquidGlassLight);
    SideNavigationItems* list = scaffold()->sideNavigation()->liquidItems();
    ASSERT_NE(list, nullptr);
    settle();
    // The mouse events below are sent to the list and not to the buttons, so a button's centre has
    // to be mapped into the list's coordinates. The key must name an existing entry.
    auto centreOf = [&](const char* key) {
        auto* button = list->findChild<QWidget*>(QString::fromLatin1(key));
        return button->mapTo(list, button->rect().center());
    };
    const QPoint goals = centreOf("expanded-main-destination-/goals");
    const QPoint settings = centreOf("expanded-settings-destination");
    QTest::mousePress(list, Qt::LeftButton, {}, goals);
    EXPECT_TRUE(list->tracking());
    // The press marks Goals as pending without opening it; the path changes on release.
    EXPECT_EQ(list->pendingId(), QStringLiteral("/goals"));
    QTest::mouseMove(list, QPoint(goals.x(), (goals.y() + settings.y()) / 2));
    const auto midway = list->indicatorGeometry();
    ASSERT_TRUE(midway);
    // The indicator is given as its top and height, so top plus half the height is its centre. It
    // must lie at the pointer, halfway between the two entries, and not snap to either of them.
    EXPECT_NEAR(midway->first + midway->second / 2, (goals.y() + settings.y()) / 2, 1.0);  // follows the pointer
    QTest::mouseMove(list, settings);
    QTest::mouseRelease(list, Qt::LeftButton, {}, settings);
    settle();
    EXPECT_EQ(router().path(), QStringLiteral("/settings"));
    // The list fetched at the start is still used here, so the side navigation has to outlive the
    // change of page.
    EXPECT_EQ(list->highlightedId(), QStringLiteral("/settings"));

    // A right-button press opens nothing.
    QTest::mousePress(list, Qt::RightButton, {}, goals);
    EXPECT_FALSE(list->tracking());
    QTest::mouseRelease(list, Qt::RightButton, {}, goals);
    settle();
    EXPECT_EQ(router().path(), QStringLiteral("/settings"));
}

}  // namespace
}  // namespace verdane
