#pragma once
// Pull-to-refresh for any scroll area: a drag down (mouse, or touch through
// the mouse events the toolkit makes of it) or a wheel/touchpad scroll up
// while the area is at its top pulls a round indicator down from the top
// edge; released (or, for the wheel, left still) past the threshold, it runs
// the refresh action and spins until the action completes.
//
//   new AppPullToRefresh(listView, [this] { return refresh(); });
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QTimer;
class QVariantAnimation;
class QWheelEvent;

namespace verdane {

class AppPullToRefresh : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    enum class Mode {
        idle,        // hidden
        pulling,     // follows the pull, short of the threshold
        armed,       // past the threshold: a release refreshes
        refreshing,  // the action runs; the indicator spins
        leaving,     // sliding back or shrinking away
    };

    static constexpr int threshold = 80;          // pull in pixels that arms the refresh
    static constexpr int maximumPull = 120;       // the pull stops following beyond this
    static constexpr int diameter = 40;           // the round surface
    static constexpr int restingTop = 16;         // where it rests while refreshing
    static constexpr int wheelQuietMs = 160;      // the wheel has stopped after this pause
    static constexpr double wheelNotchPull = 40;  // pull of one wheel notch (120 eighths of a degree)

    // Attaches to `area` (and becomes its child); the action's failure is
    // swallowed here, its owner reports it.
    AppPullToRefresh(QAbstractScrollArea* area, Action action, double strokeWidth = 2.0);
    ~AppPullToRefresh() override;

    Mode mode() const { return mode_; }
    bool refreshing() const { return mode_ == Mode::refreshing; }
    bool spinning() const;
    double pull() const { return pull_; }
    double strokeWidth() const { return strokeWidth_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool atTop() const;
    bool wheel(QWheelEvent* event);
    void setPull(double pull);
    void release();
    QCoro::Task<> run();
    void leave(bool shrink);
    void animate(double from, double to, std::function<void(double)> step, std::function<void()> finished);
    void place();

    QPointer<QAbstractScrollArea> area_;
    Action action_;
    double strokeWidth_;
    Mode mode_ = Mode::idle;

    bool dragging_ = false;  // a press at the top, followed until release
    double dragStartY_ = 0;
    double pull_ = 0;
    double top_ = -diameter;  // the surface's top edge in area coordinates
    double scale_ = 1;
    double spinPhase_ = 0;

    QTimer* wheelQuiet_ = nullptr;
    QVariantAnimation* motion_ = nullptr;
    QVariantAnimation* spin_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
