// Pull-to-refresh over a real list view: drags and wheel overscroll at the
// top run the action once, everything else runs nothing, a running refresh
// ignores further pulls, and the indicator is rendered in every preset.
#include "core/error/app_exceptions.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "tests/support/async.h"
#include "tests/support/gallery.h"

#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcorosignal.h>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using Mode = AppPullToRefresh::Mode;
// The drag lengths below are written as offsets from this constant, so a pull meant to stop short
// or go past keeps doing so if the threshold changes.
constexpr int kThreshold = AppPullToRefresh::threshold;

// The refresh the indicator runs: counts its runs and completes (or fails)
// when the test opens the gate.
struct GatedRefresh {
    // Counts started runs, including those that go on to fail; it is not reset between the cases
    // of a table.
    int runs = 0;
    bool fail = false;
    // Its timeout resumes whatever run is waiting; until then the refresh stays in progress.
    QTimer gate;

    // One opening gives one timeout. A repeating timer with interval 0 would go on firing and let
    // later refreshes through without being asked.
    GatedRefresh() { gate.setSingleShot(true); }
    AppPullToRefresh::Action action() {
        // The lambda keeps a bare pointer to this object, so the object has to outlive the widget
        // that holds the action.
        return [this] { return run(this); };
    }
    // Returns before the action has finished: the timeout needs a pass of the event loop, so
    // callers spin afterwards until the indicator has changed state.
    void open() { gate.start(0); }

private:
    // Static with a plain pointer because a coroutine copies its parameters into its frame. Had
    // the lambda itself been the coroutine, its capture would live in the closure object, which
    // may be gone when the run resumes.
    static QCoro::Task<> run(GatedRefresh* refresh) {
        // A QCoro task runs eagerly up to its first suspension, so the count has already risen
        // when the call to the action returns. Tests can therefore check it straight after a
        // release.
        ++refresh->runs;
        auto signalled = qCoro(&refresh->gate, &QTimer::timeout);
        co_await std::move(signalled);
        // Read after the gate opens, not when the run starts, so the flag has to keep its value
        // until the run is over.
        if (refresh->fail) {
            throw ServerException(QStringLiteral("refresh failed"));
        }
    }
};

// A press at `from`, moves through `path` (offsets below the press point,
// 5 px apart between them), and optionally the release at the last one.
void drag(QWidget* viewport, std::initializer_list<int> path, bool release = true) {
    // Tests that send the release themselves repeat this start point: middle of the viewport, 20
    // px down.
    const QPoint from(viewport->width() / 2, 20);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    int at = 0;
    for (int target : path) {
        // Targets are measured from the press point, not from one another, so a smaller second
        // target drags back up.
        while (at != target) {
            // The clamp shortens the last step to land exactly on the target: from 0 to 12 the
            // offsets are 5, 10, 12, and from 12 back to 4 they are 7, 4.
            at += std::clamp(target - at, -5, 5);
            QTest::mouseMove(viewport, from + QPoint(0, at));
        }
    }
    // Without the release the button stays down and the caller must send one, or the next press
    // would arrive in the middle of a drag.
    if (release) {
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, at));
    }
}

// The defaults describe a plain mouse wheel: an angle, no pixel distance and no phase. Touchpad
// steps pass pixels and a phase instead.
void wheel(QWidget* viewport, QPoint angle, QPoint pixels = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
    const QPointF at(viewport->width() / 2.0, 40);
    QWheelEvent event(at, viewport->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false);
    // Delivered synchronously, so the effects of the event handler are visible when this returns.
    // What depends on timers still needs the event loop.
    QCoreApplication::sendEvent(viewport, &event);
}

class PullToRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.resize(320, 400);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new QListWidget;
        // Makes scroll bar values count pixels instead of rows, which the cases scrolled down by
        // one or two pixels depend on.
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        layout->addWidget(list);
    }

    // Fills the list before showing the window, then waits for exposure so that the viewport has
    // its laid-out size and scroll range before a test drags on it.
    AppPullToRefresh* attach(int rows, double strokeWidth = 2.0) {
        for (int i = 0; i < rows; ++i) {
            list->addItem(QStringLiteral("Row %1").arg(i + 1));
        }
        auto* pull = new AppPullToRefresh(list, refresh.action(), strokeWidth);
        root.show();
        // An ASSERT would not compile here, since it returns without a value and this method
        // returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
        return pull;
    }
    QWidget* viewport() const { return list->viewport(); }

    // Declared before the window, so destroyed after it: the pointer inside the action stays valid
    // while the widgets are torn down.
    GatedRefresh refresh;
    QWidget root;
    QListWidget* list = nullptr;
};

TEST_F(PullToRefreshTest, ADragPastTheThresholdRunsOnceAndSpinsUntilTheActionCompletes) {
    // Three rows: nothing to scroll, and still the list can be pulled.
    AppPullToRefresh* pull = attach(3);
    // Held, so that the armed state can be seen before a release acts on it.
    drag(viewport(), {kThreshold + 20}, false);
    EXPECT_EQ(pull->mode(), Mode::armed);
    EXPECT_TRUE(pull->isVisible());
    EXPECT_EQ(refresh.runs, 0);  // nothing before the release

    // The same point as the last move of the drag: 20 is the press height and the rest is the
    // distance pulled.
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(viewport()->width() / 2, 20 + kThreshold + 20));
    EXPECT_EQ(refresh.runs, 1);
    // Outlasts the settling animation, so the position checked below is the resting one.
    QTest::qWait(AppMotion::defaultDuration.count() + 100);
    EXPECT_TRUE(pull->refreshing());
    EXPECT_TRUE(pull->spinning());
    EXPECT_TRUE(pull->isVisible());
    // QRectF gives the true centre. QRect works with its last pixel and rounds, so a 40 px square
    // at 0 would have its centre at 19 instead of 20.
    EXPECT_DOUBLE_EQ(QRectF(pull->geometry()).center().y(),
                     AppPullToRefresh::restingTop + AppPullToRefresh::diameter / 2.0);

    refresh.open();
    // Two waits, because the states end one after the other: first the refresh and its spinning,
    // then the indicator's way out.
    ASSERT_TRUE(spinUntil([&] { return !pull->refreshing(); }));
    EXPECT_FALSE(pull->spinning());
    ASSERT_TRUE(spinUntil([&] { return !pull->isVisible(); }));
    EXPECT_EQ(pull->mode(), Mode::idle);
    EXPECT_EQ(refresh.runs, 1);
}

TEST_F(PullToRefreshTest, ATouchDragPullsLikeTheMouse) {
    AppPullToRefresh* pull = attach(3);
    QPointingDevice* screen = QTest::createTouchDevice();
    const QPoint from(viewport()->width() / 2, 20);
    // The temporary sequence sends its event when it is destroyed at the end of the statement, so
    // the press, the moves and the release arrive separately.
    QTest::touchEvent(viewport(), screen).press(0, from, viewport());
    // Steps of 10 may miss the final offset, but the last move is at least 11 px past the
    // threshold, which is enough to arm the pull before the release.
    for (int y = 10; y <= kThreshold + 20; y += 10) {
        QTest::touchEvent(viewport(), screen).move(0, from + QPoint(0, y), viewport());
    }
    EXPECT_EQ(pull->mode(), Mode::armed);
    QTest::touchEvent(viewport(), screen).release(0, from + QPoint(0, kThreshold + 20), viewport());
    EXPECT_EQ(refresh.runs, 1);
    EXPECT_TRUE(pull->refreshing());
    refresh.open();
    ASSERT_TRUE(spinUntil([&] { return pull->mode() == Mode::idle; }));
}

TEST_F(PullToRefreshTest, PullsThatEndShortOrStartAwayFromTheTopRunNothing) {
    struct Case {
        const char* name;
        int scrolledTo;
        std::initializer_list<int> path;
        bool follows;  // the indicator shows while dragging
    } cases[] = {
        {"short of the threshold", 0, {kThreshold - 15}, true},
        {"past it and back again", 0, {kThreshold + 30, kThreshold - 30}, true},
        {"upwards", 0, {-60}, false},
        {"scrolled down", 120, {kThreshold + 40}, false},
        {"scrolled down by two pixels", 2, {kThreshold + 40}, false},
        {"one pixel down still counts as the top", 1, {kThreshold - 20}, true},
    };
    // Enough rows to make the list scrollable, which the cases starting at 120 px need.
    AppPullToRefresh* pull = attach(80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->verticalScrollBar()->setValue(c.scrolledTo);
        // Held at the last offset, to look at the indicator before the release sends it away.
        drag(viewport(), c.path, false);
        EXPECT_EQ(pull->isVisible(), c.follows);
        if (c.follows) {
            EXPECT_EQ(pull->mode(), Mode::pulling);
            // The pull equals the current finger offset, undamped, not the furthest one reached:
            // going to threshold + 30 and back to threshold - 30 leaves threshold - 30.
            EXPECT_DOUBLE_EQ(pull->pull(), *std::prev(c.path.end()));
        }
        QTest::mouseRelease(viewport(), Qt::LeftButton, {},
                            QPoint(viewport()->width() / 2, 20 + *std::prev(c.path.end())));
        // Waits out the slide back, so that the next case does not start with an indicator still
        // leaving.
        ASSERT_TRUE(spinUntil([&] { return pull->mode() == Mode::idle; }));
        EXPECT_FALSE(pull->isVisible());
        // Neither the pull nor the plain drag may move the list.
        EXPECT_EQ(list->verticalScrollBar()->value(), c.scrolledTo);
    }
    // Gives a run started late a chance to show up; the count below covers the whole table.
    QTest::qWait(50);
    EXPECT_EQ(refresh.runs, 0);
}

TEST_F(PullToRefreshTest, PullsDuringARunningRefreshAreIgnored) {
    AppPullToRefresh* pull = attach(3);
    // Released past the threshold with the gate closed, so the refresh keeps running through the
    // pulls that follow.
    drag(viewport(), {kThreshold + 10});
    ASSERT_TRUE(pull->refreshing());

    drag(viewport(), {kThreshold + 40});
    // Four notches, one more than the three that start a refresh from rest in the wheel test.
    for (int i = 0; i < 4; ++i) {
        wheel(viewport(), {0, 120});
    }
    // A wheel pull is decided once the wheel has been quiet for this long, so an ignored one can
    // be told from a late one after that.
    QTest::qWait(AppPullToRefresh::wheelQuietMs + 100);
    EXPECT_EQ(refresh.runs, 1);
    EXPECT_TRUE(pull->refreshing());

    refresh.open();
    ASSERT_TRUE(spinUntil([&] { return pull->mode() == Mode::idle; }));
    // Still one: the ignored pulls were not queued up for when the refresh ended.
    EXPECT_EQ(refresh.runs, 1);
}

TEST_F(PullToRefreshTest, WheelOverscrollAtTheTopRefreshesOnceTheWheelStopsPastTheThreshold) {
    struct Step {
        QPoint angle;
        QPoint pixels;
        Qt::ScrollPhase phase = Qt::NoScrollPhase;
    };
    // 120 is the angle Qt reports for one notch of an ordinary wheel, positive when turned away
    // from the user.
    const QPoint notchUp(0, 120), notchDown(0, -120);
    // Three notches pass the threshold and one does not. Three up and two down leave one, so
    // nothing runs. Two touchpad steps of 50 px suffice, while 120 px of momentum count for
    // nothing.
    struct Case {
        const char* name;
        int scrolledTo;
        std::vector<Step> steps;
        int runs;
    } cases[] = {
        {"three notches up", 0, {{notchUp}, {notchUp}, {notchUp}}, 1},
        {"one notch up", 0, {{notchUp}}, 0},
        {"up and back down", 0, {{notchUp}, {notchUp}, {notchUp}, {notchDown}, {notchDown}}, 0},
        {"touchpad past the threshold",
         0,
         {{{}, {0, 50}, Qt::ScrollBegin}, {{}, {0, 50}, Qt::ScrollUpdate}, {{}, {}, Qt::ScrollEnd}},
         1},
        {"touchpad momentum only", 0, {{{}, {0, 60}, Qt::ScrollMomentum}, {{}, {0, 60}, Qt::ScrollMomentum}}, 0},
        {"scrolled down", 200, {{notchUp}, {notchUp}, {notchUp}}, 0},
    };
    AppPullToRefresh* pull = attach(80);
    int expectedRuns = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->verticalScrollBar()->setValue(c.scrolledTo);
        for (const Step& step : c.steps) {
            wheel(viewport(), step.angle, step.pixels, step.phase);
        }
        // A touchpad reports the end of its gesture, so the refresh may start right there. A wheel
        // has no such signal, and nothing may run before the quiet time is over.
        if (c.steps.back().phase != Qt::ScrollEnd) {
            EXPECT_EQ(refresh.runs, expectedRuns);  // still turning: not yet
        }
        QTest::qWait(AppPullToRefresh::wheelQuietMs + 100);
        // The run count is not reset between cases, so the expectation adds up: 1, 1, 1, 2, 2, 2
        // down the table.
        expectedRuns += c.runs;
        EXPECT_EQ(refresh.runs, expectedRuns);
        // The gate is still closed, so a run started by this case has to be in progress here.
        EXPECT_EQ(pull->refreshing(), c.runs > 0);
        if (c.scrolledTo > 0) {
            EXPECT_LT(list->verticalScrollBar()->value(), c.scrolledTo);  // the wheel scrolled the list
        }
        refresh.open();
        ASSERT_TRUE(spinUntil([&] { return pull->mode() == Mode::idle; }));
    }
}

TEST_F(PullToRefreshTest, AFailedRefreshIsSwallowedAndTheNextPullRunsAgain) {
    AppPullToRefresh* pull = attach(3);
    refresh.fail = true;
    drag(viewport(), {kThreshold + 10});
    refresh.open();
    // The failed run must be over before the flag is cleared, since the flag is read when the run
    // resumes.
    ASSERT_TRUE(spinUntil([&] { return pull->mode() == Mode::idle; }));

    refresh.fail = false;
    drag(viewport(), {kThreshold + 10});
    // Two, because the failed run was counted as well; a failure must not leave the indicator
    // stuck as refreshing.
    EXPECT_EQ(refresh.runs, 2);
    EXPECT_TRUE(pull->refreshing());
    refresh.open();
    ASSERT_TRUE(spinUntil([&] { return pull->mode() == Mode::idle; }));
}

TEST_F(PullToRefreshTest, ReducedMotionSettlesAtOnceAndDoesNotSpin) {
    AppPullToRefresh* pull = attach(3);
    // With motion the indicator slides back; without it, it is gone at once.
    drag(viewport(), {kThreshold / 2});
    EXPECT_EQ(pull->mode(), Mode::leaving);
    ASSERT_TRUE(spinUntil([&] { return pull->mode() == Mode::idle; }));

    // Switched off for the window while the indicator is idle; the drags after it find motion
    // disabled.
    AppElegantMotionScope::publish(&root, false);
    drag(viewport(), {kThreshold / 2});
    // Checked without spinning the event loop: the indicator must be gone by the time the release
    // has been handled.
    EXPECT_EQ(pull->mode(), Mode::idle);
    EXPECT_FALSE(pull->isVisible());

    drag(viewport(), {kThreshold + 10});
    ASSERT_TRUE(pull->refreshing());
    EXPECT_FALSE(pull->spinning());
    // No wait for an animation as in the first test, since the indicator has to be at its resting
    // place at once.
    EXPECT_DOUBLE_EQ(QRectF(pull->geometry()).center().y(),
                     AppPullToRefresh::restingTop + AppPullToRefresh::diameter / 2.0);
    refresh.open();
    ASSERT_TRUE(spinUntil([&] { return !pull->refreshing(); }));
    EXPECT_EQ(pull->mode(), Mode::idle);
    EXPECT_FALSE(pull->isVisible());
}

// The indicator mid-pull and spinning, in every preset, side by side in
// <build>/gallery/pull-to-refresh-<preset>.png.
TEST(PullToRefreshGalleryTest, RendersTheIndicatorMidPullAndSpinningInEveryPreset) {
    const QString folder = test::galleryFolder();
    ASSERT_FALSE(folder.isEmpty());
    std::vector<QImage> shots;
    for (const AppThemePresetInfo& info : appThemePresets()) {
        SCOPED_TRACE(info.storageValue);
        // Declared before the window so that it outlives both indicators, and created anew per
        // preset so that the count starts at zero.
        GatedRefresh refresh;
        QWidget window;
        const auto theme = AppThemeFactory::build(info.preset);
        AppTheme::apply(&window, theme);
        auto* layout = new QHBoxLayout(&window);
        std::vector<QListWidget*> lists;
        std::vector<AppPullToRefresh*> pulls;
        for (int column = 0; column < 2; ++column) {
            auto* list = new QListWidget;
            for (int i = 0; i < 6; ++i) {
                list->addItem(QStringLiteral("Ledger entry %1").arg(i + 1));
            }
            layout->addWidget(list);
            lists.push_back(list);
            // Both indicators share one gate, so a single opening finishes both refreshes. They
            // differ in stroke width.
            pulls.push_back(new AppPullToRefresh(list, refresh.action(), column == 0 ? 2.0 : 2.5));
        }
        window.resize(480, 220);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // The right one spins; the left one is held past the threshold.
        drag(lists[1]->viewport(), {kThreshold + 20});
        QTest::qWait(AppMotion::defaultDuration.count() + 200);
        drag(lists[0]->viewport(), {kThreshold + 10}, false);
        ASSERT_EQ(pulls[0]->mode(), Mode::armed);
        ASSERT_TRUE(pulls[1]->spinning());
        const QImage shot = window.grab().toImage();
        const QString path =
            folder + QStringLiteral("/pull-to-refresh-") + QLatin1String(info.storageValue) + QStringLiteral(".png");
        ASSERT_TRUE(shot.save(path)) << path.toStdString();

        // Both indicators carry a primary-coloured arc over a surface that
        // is not the list's own background.
        const qreal ratio = shot.devicePixelRatio();
        for (AppPullToRefresh* pull : pulls) {
            // Widget geometry is in logical pixels and the grabbed image in device pixels. At a
            // ratio of 2, an indicator of 40 px at (100, 10) is cut out as 80 px at (200, 20).
            const QRect area(pull->mapTo(&window, QPoint(0, 0)) * ratio, pull->size() * ratio);
            const QImage indicator = shot.copy(area);
            int arc = 0;
            for (int y = 0; y < indicator.height(); ++y) {
                for (int x = 0; x < indicator.width(); ++x) {
                    const QColor pixel = indicator.pixelColor(x, y);
                    const QColor primary = theme->scheme.primary;
                    // Compares the summed channel differences with 24: 10 + 8 + 5 = 23 counts as
                    // primary, 8 + 8 + 8 = 24 does not.
                    arc += std::abs(pixel.red() - primary.red()) + std::abs(pixel.green() - primary.green()) +
                                       std::abs(pixel.blue() - primary.blue()) <
                                   24
                               ? 1
                               : 0;
                }
            }
            EXPECT_GT(arc, 20);
            const QPoint centre(indicator.width() / 2, indicator.height() / 2);
            // The reference is a point of the left list, used for both indicators and scaled to
            // device pixels in the same way.
            EXPECT_NE(indicator.pixelColor(centre),
                      shot.pixelColor(QPoint(lists[0]->mapTo(&window, QPoint(4, 150)) * ratio)));
        }

        // Released at the press height, yet the count of 2 expects this pull to run too, next to
        // the right one's: the release position does not take the pull back.
        QTest::mouseRelease(lists[0]->viewport(), Qt::LeftButton, {}, QPoint(lists[0]->viewport()->width() / 2, 20));
        EXPECT_EQ(refresh.runs, 2);
        refresh.open();
        // Both must be idle before the locals go out of scope at the end of this round.
        ASSERT_TRUE(spinUntil([&] { return pulls[1]->mode() == Mode::idle && pulls[0]->mode() == Mode::idle; }));
        shots.push_back(shot);
    }
    // Compares presets by their position in the table, so it needs at least four of them;
    // reordering the table changes which pairs are compared.
    EXPECT_NE(shots[0], shots[1]);
    EXPECT_NE(shots[0], shots[2]);
    EXPECT_NE(shots[1], shots[3]);
}

}  // namespace
}  // namespace verdane::test
