// The floating record button: tap, long press with a slide, the secondary
// click, the half-plane hit test and the menu's closing rules.
#include "core/theme/app_motion.h"
#include "features/verdane/presentation/widgets/record_creation_button.h"
#include "tests/support/async.h"
#include "tests/support/widget_fixture.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Drives a RecordCreationButton in a real, shown window and judges it by two counters that its
// action and commitment callbacks raise. The fixture publishes motion as off, shortens the long
// press to 1 ms and finds the child area that takes the mouse events, so SetUp has to succeed
// before a test sends one. Tests reach the menu by a held press, by a secondary click or by
// calling open, then compare the counters with menuOpen. The window owns the button, so the raw
// pointers last only as long as the window.
class RecordCreationButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<ThemedWindow>(AppThemePreset::classicLight, QSize{800, 600});
        AppElegantMotionScope::publish(&window->widget, false);
        button = new RecordCreationButton([this] { ++actions; }, [this] { ++commitments; }, &window->widget);
        button->setLongPressInterval(1);
        button->move(700, 500);
        button->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->widget));
        runPendingEvents();
        area = button->findChild<QWidget*>(QStringLiteral("record-creation-gesture-area"));
        ASSERT_NE(area, nullptr);
    }
    QPoint centre() const { return area->mapToGlobal(area->rect().center()); }
    // A press held until the menu opens; the pointer then moves to the given
    // offsets from the centre, and is released at the last one.
    void longPress(const QList<QPoint>& offsets) {
        QTest::mousePress(area, Qt::LeftButton, {}, area->rect().center());
        // The menu opens once the interval has passed, so events have to run while the mouse
        // button is held; a release before that would be a tap.
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->menuOpen(); }, 1000));
        QPoint last = area->rect().center();
        for (const QPoint& offset : offsets) {
            last = area->rect().center() + offset;
            // The move is built by hand so that it carries Qt::LeftButton among the held buttons
            // and NoButton as its cause, as Qt does during a drag.
            QMouseEvent move(QEvent::MouseMove, last, area->mapToGlobal(last), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(area, &move);
        }
        QTest::mouseRelease(area, Qt::LeftButton, {}, last);
    }

    std::unique_ptr<ThemedWindow> window;
    RecordCreationButton* button = nullptr;
    QWidget* area = nullptr;
    int actions = 0;
    int commitments = 0;
};

TEST_F(RecordCreationButtonTest, ATapRecordsAnActionWithoutAMenu) {
    QTest::mouseClick(area, Qt::LeftButton);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(button->menuOpen());
}

TEST_F(RecordCreationButtonTest, TheDiagonalThroughTheCentreSplitsTheTwoOptions) {
    button->open(false);
    ASSERT_TRUE(button->menuOpen());
    struct Case {
        QPoint offset;
        std::optional<int> option;
    };
    // With y growing downwards, the diagonal is dx = dy: a smaller dx gives option 0, a larger one
    // option 1. So (-10, 200) lies below the button but still gives 0, and (50, -10) gives 1.
    const Case cases[] = {
        {{0, 0}, std::nullopt}, {{-300, 0}, 0},  {{-40, 10}, 0},           {{0, -300}, 1},
        {{50, -10}, 1},         {{-10, 200}, 0}, {{20, 20}, std::nullopt},  // inside the button
    };
    for (const Case& c : cases) {
        EXPECT_EQ(button->hit(centre() + c.offset), c.option) << c.offset.x() << "," << c.offset.y();
    }
    // The options stand beside and above the button, 24 away.
    const QRect action = button->menu()->optionRect(0);
    const QRect commitment = button->menu()->optionRect(1);
    // QRect::right and QRect::bottom name the last pixel inside, one less than the edge, hence the
    // + 1 before the gap of 24.
    EXPECT_EQ(action.right() + 1 + 24, commitment.left());
    EXPECT_EQ(commitment.bottom() + 1 + 24, action.top());
    EXPECT_TRUE(button->menu()->findChild<QWidget*>(QStringLiteral("record-option-0")));
    EXPECT_TRUE(button->menu()->findChild<QWidget*>(QStringLiteral("record-menu-close")));
}

TEST_F(RecordCreationButtonTest, ALongPressChoosesByWhereItIsReleased) {
    struct Case {
        const char* name;
        QList<QPoint> path;
        int actions, commitments;
        bool open;
    };
    // Releasing without a move leaves the menu open for a later tap, while a slide that comes back
    // to the centre closes it with nothing chosen.
    const Case cases[] = {
        {"released on the button", {}, 0, 0, true},
        {"slid far left", {{-20, 0}, {-400, 0}}, 1, 0, false},
        {"slid straight up", {{0, -20}, {0, -400}}, 0, 1, false},
        {"slid onto an option and back", {{-200, 0}, {0, 0}}, 0, 0, false},
    };
    for (const Case& c : cases) {
        actions = commitments = 0;
        longPress(c.path);
        runPendingEvents();
        EXPECT_EQ(actions, c.actions) << c.name;
        EXPECT_EQ(commitments, c.commitments) << c.name;
        EXPECT_EQ(button->menuOpen(), c.open) << c.name;
        // The cases share one button, and the first leaves its menu open, so the close is awaited
        // before the next press.
        await(button->close(false));
    }
}

TEST_F(RecordCreationButtonTest, AMenuLeftOpenTakesATapOnAnOption) {
    longPress({});
    ASSERT_TRUE(button->menuOpen());
    button->open();  // a second long press opens no second menu
    EXPECT_EQ(window->widget.findChildren<RecordCreationMenu*>().size(), 1);
    auto* target = button->menu()->findChild<QAbstractButton*>(QStringLiteral("record-option-1"));
    ASSERT_NE(target, nullptr);
    target->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return commitments == 1; }, 1000));
    EXPECT_FALSE(button->menuOpen());
    EXPECT_EQ(actions, 0);
}

TEST_F(RecordCreationButtonTest, ASecondChoiceDuringTheCloseAnimationIsIgnored) {
    // SetUp turned motion off; without an animation there would be no closing phase for the second
    // choice to fall into.
    AppElegantMotionScope::publish(&window->widget, true);
    button->open(false);
    QTest::qWait(250);
    button->choose(0);
    button->choose(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button->menuOpen(); }, 2000));
    runPendingEvents();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(commitments, 0);
}

TEST_F(RecordCreationButtonTest, SecondaryClickOpensAndResizingTheWindowClosesAtOnce) {
    QContextMenuEvent secondary(QContextMenuEvent::Mouse, area->rect().center(), centre());
    QApplication::sendEvent(area, &secondary);
    ASSERT_TRUE(button->menuOpen());
    window->widget.resize(700, 500);
    runPendingEvents();
    EXPECT_FALSE(button->menuOpen());
    EXPECT_EQ(actions + commitments, 0);
}

}  // namespace
}  // namespace verdane::test
