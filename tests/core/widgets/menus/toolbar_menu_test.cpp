/*
 * Checks how a toolbar menu places its panel, opens and closes, and cleans up when its window or
 * controller goes away. Placement is tested as plain rectangle arithmetic; the other tests build a
 * real themed window, open the menu through its anchor button or its controller, and inspect the
 * popup that panel() returns. The controller holds the open state, and each opening is also
 * expected to add an entry to AppLocalHistory. That history is reached through static calls and
 * shared by the tests, so several of them end by checking that popTop() finds nothing.
 */
#include "core/navigation/app_local_history.h"
#include "core/widgets/menus/app_toolbar_menu.h"
#include "core/widgets/dialogs/app_window_compositing.h"
#include "tests/support/widget_fixture.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace verdane {
namespace {

using test::ThemedWindow;

// Each expected rectangle follows from the anchor, an 8 pixel gap and an 8 pixel window margin. In
// the first case the anchor ends at y = 40 + 48 = 88, so the menu starts at 96. With AlignRight
// the menu's left edge starts at the anchor's right edge: 100 + 48 = 148 fits, but 744 + 48 = 792
// does not, so x becomes 800 - 8 - 260 = 532. The 300 high menu would start at 556 and is moved up
// to 600 - 8 - 300 = 292. A width of 900 shrinks to 800 - 16 = 784.
TEST(AppToolbarMenuPlacementTest, AlignsToTheAnchorAndStaysInsideTheEightPixelMargin) {
    const QRect window(0, 0, 800, 600);
    struct Case {
        const char* name;
        QRect anchor;
        Qt::Alignment alignment;
        int width, height;
        QRect expected;
    };
    const std::vector<Case> cases{
        {"bottom-start below the anchor, 8 lower",
         {100, 40, 48, 48},
         Qt::AlignBottom | Qt::AlignLeft,
         260,
         200,
         {100, 96, 260, 200}},
        {"bottom-end at the right edge is moved inside the margin",
         {744, 8, 48, 48},
         Qt::AlignBottom | Qt::AlignRight,
         260,
         200,
         {532, 64, 260, 200}},
        {"bottom-end with room opens right of the anchor",
         {100, 8, 48, 48},
         Qt::AlignBottom | Qt::AlignRight,
         260,
         100,
         {148, 64, 260, 100}},
        {"too tall for the space below is moved up",
         {100, 500, 48, 48},
         Qt::AlignBottom | Qt::AlignLeft,
         260,
         300,
         {100, 292, 260, 300}},
        {"wider than the window shrinks to the safe width",
         {10, 10, 20, 20},
         Qt::AlignBottom | Qt::AlignLeft,
         900,
         50,
         {8, 38, 784, 50}},
    };
    for (const Case& c : cases) {
        const QRect placed = appToolbarMenuPlacement(window, c.anchor, c.alignment, c.width, c.height);
        EXPECT_EQ(placed, c.expected) << c.name;
        // Also guards the table itself: an expected rectangle that broke the margin would fail
        // here even if the function returned it.
        EXPECT_TRUE(window.adjusted(8, 8, -8, -8).contains(placed)) << c.name;
    }
}

// A themed window holding a two-entry menu, shared by the tests below. The menu is a child of the
// window's widget and is destroyed with it, so the raw pointers are valid only while the page
// lives.
struct MenuPage {
    ThemedWindow window;
    QPushButton* edit = new QPushButton(QStringLiteral("Edit"));
    QPushButton* remove = new QPushButton(QStringLiteral("Delete"));
    AppToolbarMenu* menu;
    QToolButton* anchor = nullptr;

    explicit MenuPage(AppThemePreset preset) : window(preset, {600, 400}) {
        menu = new AppToolbarMenu(
            {edit, remove},
            [this](AppToolbarMenu*, AppMenuController* controller) {
                // Keeps the button the builder makes so that tests can click it. The null
                // initializer of the member has already run when the constructor body starts, so
                // it cannot overwrite this pointer.
                anchor = new QToolButton;
                anchor->setObjectName(QStringLiteral("more"));
                // The anchor toggles, so a second click closes the menu. The controller is the
                // context object, which ends the connection if it is destroyed first.
                QObject::connect(anchor, &QToolButton::clicked, controller,
                                 [controller] { controller->setOpen(!controller->isOpen()); });
                return anchor;
            },
            {.alignment = Qt::AlignBottom | Qt::AlignRight, .width = 260}, &window.widget);
        // Choosing "Edit" closes the menu only because of this connection; "Delete" has none.
        QObject::connect(edit, &QPushButton::clicked, menu->controller(), &AppMenuController::close);
        // Near the right edge on purpose: a 260 wide panel starting at 540 or beyond would pass
        // the 600 pixel window, so it has to be moved inside.
        menu->move(540, 8);
        menu->show();
    }
};

class AppToolbarMenuTest : public ::testing::TestWithParam<AppThemePreset> {};

TEST_P(AppToolbarMenuTest, OpensInsideTheWindowAtTheCallersWidth) {
    MenuPage page(GetParam());
    QTest::mouseClick(page.anchor, Qt::LeftButton);
    ASSERT_TRUE(page.menu->controller()->isOpen());
    QWidget* panel = page.menu->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // The two theme families name their visible surface differently, so the lookup and the margin
    // sum below both depend on this.
    const bool glass = GetParam() == AppThemePreset::liquidGlassLight || GetParam() == AppThemePreset::liquidGlassDark;
    QWidget* visible = panel->findChild<QWidget*>(glass ? QStringLiteral("liquid-glass-toolbar-menu-surface")
                                                        : QStringLiteral("app-toolbar-menu-panel"));
    ASSERT_NE(visible, nullptr);
    // The visible panel (without the room kept for its shadow).
    const QRect outer(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    // The popup's layout margins are the room around the panel. In the glass family the surface's
    // own layout margins add to it, less 8 on each side that belong to the visible panel; a margin
    // of 20 there would count as 12 of room.
    const QMargins around = panel->layout()->contentsMargins() +
                            (glass ? visible->layout()->contentsMargins() - QMargins(8, 8, 8, 8) : QMargins());
    const QRect shown = outer.marginsRemoved(around);
    const QRect window(page.window.widget.mapToGlobal(QPoint(0, 0)), page.window.widget.size());
    EXPECT_EQ(shown.width(), 260);
    EXPECT_TRUE(window.adjusted(8, 8, -8, -8).contains(shown)) << shown.x() << "," << shown.y();
    EXPECT_TRUE(page.edit->isVisible());
    QTest::mouseClick(page.anchor, Qt::LeftButton);
    EXPECT_FALSE(page.menu->controller()->isOpen());
    EXPECT_EQ(page.menu->panel(), nullptr);
}

// Where windows do not blend, the room around the rounded panel shows the
// window below it instead of black; where they do, the popup stays translucent.
TEST(AppToolbarMenuBackdropTest, TheRoomAroundThePanelShowsTheWindowWhereWindowsDoNotBlend) {
    for (const bool blend : {false, true}) {
        SCOPED_TRACE(blend ? "blending" : "not blending");
        setAppWindowsBlendForTesting(blend);
        MenuPage page(AppThemePreset::classicLight);
        // A distinct background colour makes the window recognisable in the grabbed image, where
        // black or a theme colour would not match it.
        page.window.widget.setAutoFillBackground(true);
        QPalette palette = page.window.widget.palette();
        palette.setColor(QPalette::Window, QColor(200, 40, 40));
        page.window.widget.setPalette(palette);
        test::runPendingEvents();
        page.menu->controller()->open();
        QWidget* popup = page.menu->panel();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->testAttribute(Qt::WA_TranslucentBackground), blend);
        if (!blend) {
            // The top left pixel lies outside the rounded panel, in the room around it.
            const QColor corner = popup->grab().toImage().pixelColor(0, 0);
            EXPECT_EQ(corner, QColor(200, 40, 40)) << corner.name(QColor::HexArgb).toStdString();
        }
        page.menu->controller()->close();
    }
    // An empty value ends the override, so later tests do not run with the last forced setting.
    setAppWindowsBlendForTesting(std::nullopt);
}

// One preset from each family, so both branches of the surface lookup run.
INSTANTIATE_TEST_SUITE_P(BothFamilies, AppToolbarMenuTest,
                         ::testing::Values(AppThemePreset::classicLight, AppThemePreset::liquidGlassDark));

TEST(AppToolbarMenuHistoryTest, BackClosesTheOpenMenuFirstAndChoosingRemovesTheEntry) {
    MenuPage page(AppThemePreset::liquidGlassLight);
    page.menu->controller()->open();
    // The entry id is nonzero while the menu is open and 0 once it is closed.
    ASSERT_NE(page.menu->historyEntry(), 0);
    // A back step while open closes the menu; the next one finds nothing.
    EXPECT_TRUE(AppLocalHistory::popTop());
    EXPECT_FALSE(page.menu->controller()->isOpen());
    EXPECT_EQ(page.menu->historyEntry(), 0);
    EXPECT_FALSE(AppLocalHistory::popTop());

    // Choosing an entry closes the menu and takes its entry away.
    page.menu->controller()->open();
    // Saved before the click, because historyEntry() goes back to 0 on closing and could not be
    // looked up afterwards.
    const int entry = page.menu->historyEntry();
    QTest::mouseClick(page.edit, Qt::LeftButton);
    EXPECT_FALSE(page.menu->controller()->isOpen());
    EXPECT_FALSE(AppLocalHistory::contains(entry));
    EXPECT_FALSE(AppLocalHistory::popTop());

    // The entries survive closing and show again on the next opening.
    page.menu->controller()->open();
    EXPECT_TRUE(page.edit->isVisible());
    // This bypasses the controller, so the menu has to notice the popup closing and bring the open
    // state and the history back in line.
    page.menu->panel()->close();  // a click outside closes the popup window
    EXPECT_FALSE(page.menu->controller()->isOpen());
    EXPECT_FALSE(AppLocalHistory::popTop());
}

TEST(AppToolbarMenuHistoryTest, ACallersControllerDrivesTheMenuAndOutlivesIt) {
    ThemedWindow window(AppThemePreset::classicDark);
    // Lives on the stack, so the menu must use it without ever deleting it.
    AppMenuController controller;
    auto* menu = new AppToolbarMenu(
        {new QPushButton(QStringLiteral("One"))}, [](AppToolbarMenu*, AppMenuController*) { return new QToolButton; },
        {.controller = &controller}, &window.widget);
    menu->show();
    EXPECT_EQ(menu->controller(), &controller);
    controller.open();
    EXPECT_NE(menu->panel(), nullptr);
    // Deleting the menu while it is open must still close the caller's controller and remove the
    // history entry.
    delete menu;
    EXPECT_FALSE(controller.isOpen());
    EXPECT_FALSE(AppLocalHistory::popTop());
}

// An owner like a toolbar button: it makes the controller before the menu and
// its entries call back into it, and it closes nothing when it goes.
class MenuOwner : public QWidget {
public:
    // The controller is made in the initializer list, so it joins the owner's children before the
    // menu does. The menu is created in the body and receives the existing controller through its
    // options.
    explicit MenuOwner(QWidget* parent) : QWidget(parent), controller(new AppMenuController(this)) {
        auto* entry = new QPushButton(QStringLiteral("Open"));
        QObject::connect(entry, &QPushButton::clicked, this, [this] { ++chosen; });
        menu = new AppToolbarMenu(
            {entry}, [](AppToolbarMenu*, AppMenuController*) { return new QToolButton; }, {.controller = controller},
            this);
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(menu);
    }
    AppMenuController* controller;
    AppToolbarMenu* menu;
    int chosen = 0;
};

// Destroys the window with the menu still open, once with the menu's own controller and twice with
// one belonging to a parent widget. Nothing calls close() first, so the teardown itself has to
// remove the popup and the back step.
TEST(AppToolbarMenuLifetimeTest, TheWindowMayGoWhileThePanelIsOpen) {
    struct Case {
        const char* name;
        AppThemePreset preset;
        bool callersController;
    };
    const Case cases[] = {
        {"own controller, classic", AppThemePreset::classicLight, false},
        {"owner's controller, classic", AppThemePreset::classicDark, true},
        {"owner's controller, liquid glass", AppThemePreset::liquidGlassLight, true},
    };
    for (const Case& c : cases) {
        auto window = std::make_unique<ThemedWindow>(c.preset, QSize(600, 400));
        // QPointer turns null when its object is destroyed, which lets the checks after the
        // teardown test for deletion without touching freed memory.
        QPointer<AppToolbarMenu> menu;
        QPointer<AppMenuController> controller;
        if (c.callersController) {
            auto* owner = new MenuOwner(&window->widget);
            owner->show();
            menu = owner->menu;
            controller = owner->controller;
        } else {
            menu = new AppToolbarMenu(
                {new QPushButton(QStringLiteral("Edit"))},
                [](AppToolbarMenu*, AppMenuController*) { return new QToolButton; }, {}, &window->widget);
            menu->show();
            controller = menu->controller();
        }
        controller->open();
        QPointer<QWidget> panel = menu->panel();
        ASSERT_TRUE(panel) << c.name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel)) << c.name;
        window.reset();
        // Objects released with deleteLater() are deleted only when this event is delivered, and
        // processEvents() alone may leave it waiting outside a running event loop. Without this
        // call the null checks below could fail too early.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_FALSE(menu) << c.name;
        EXPECT_FALSE(panel) << c.name << ": the panel goes with its window";
        EXPECT_FALSE(AppLocalHistory::popTop()) << c.name << ": no back step is left behind";
    }
}

}  // namespace
}  // namespace verdane
