/*
 * Watches the events of a scroll area and turns drags and wheel steps into one pull distance.
 * setPull derives the mode and the indicator's position from it, and release either starts the
 * refresh or sends the indicator away. The slide to rest, the slide back and the shrinking share
 * one animation, so starting one ends the one before. paintEvent draws from the mode, pull, scale
 * and spin phase alone, and the events that feed a pull are ignored while a refresh runs.
 */
#include "core/widgets/refresh/app_pull_to_refresh.h"

#include "core/di/guard.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace verdane {
namespace {

constexpr int shadowMargin = 6;  // room around the surface for its shadow
constexpr int side = AppPullToRefresh::diameter + 2 * shadowMargin;
constexpr double arcDiameter = 20;
constexpr int spinPeriodMs = 1333;

// Angles run counter-clockwise from three o'clock as in QPainterPath, while y grows downwards,
// hence the negated sine: 90 degrees gives the point above the centre.
QPointF onCircle(QPointF centre, double radius, double degrees) {
    const double radians = degrees * std::numbers::pi / 180;
    return centre + QPointF(std::cos(radians), -std::sin(radians)) * radius;
}

}  // namespace

AppPullToRefresh::AppPullToRefresh(QAbstractScrollArea* area, Action action, double strokeWidth)
    : QWidget(area), area_(area), action_(std::move(action)), strokeWidth_(strokeWidth) {
    setObjectName(QStringLiteral("app-pull-to-refresh"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();

    // Many wheels send no end of scroll, so each step restarts this timer and its timeout stands
    // in for the release.
    wheelQuiet_ = new QTimer(this);
    wheelQuiet_->setSingleShot(true);
    wheelQuiet_->setInterval(wheelQuietMs);
    connect(wheelQuiet_, &QTimer::timeout, this, [this] {
        if (mode_ == Mode::pulling || mode_ == Mode::armed) {
            release();
        }
    });

    motion_ = new QVariantAnimation(this);
    motion_->setEasingCurve(QEasingCurve::OutCubic);

    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(1.0);
    spin_->setDuration(spinPeriodMs);
    // Loops without end until leave stops it.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        spinPhase_ = value.toDouble();
        update();
    });

    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
}

AppPullToRefresh::~AppPullToRefresh() = default;

bool AppPullToRefresh::spinning() const { return spin_->state() == QAbstractAnimation::Running; }

bool AppPullToRefresh::atTop() const {
    const QScrollBar* bar = area_->verticalScrollBar();
    // One step off the minimum still counts as the top.
    return bar->value() - bar->minimum() <= 1;
}

bool AppPullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (!area_) {
        return false;
    }
    // On the area itself only a resize matters, as it moves the centre. A hidden indicator needs
    // no placing, since setPull places it before showing it.
    if (watched == area_.data()) {
        if (event->type() == QEvent::Resize && isVisible()) {
            place();
        }
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Whether a drag may pull is settled at the press: one that starts further down and
            // scrolls up to the top does not turn into a pull.
            dragging_ = mouse->button() == Qt::LeftButton && mode_ != Mode::refreshing && atTop();
            dragStartY_ = mouse->globalPosition().y();
            if (dragging_) {
                wheelQuiet_->stop();  // the drag takes over a wheel pull
            }
            return false;
        }
        case QEvent::MouseMove: {
            if (!dragging_) {
                return false;
            }
            const double distance = static_cast<QMouseEvent*>(event)->globalPosition().y() - dragStartY_;
            // An upward move is left to the area until a pull has begun. After that it stays with
            // the pull, and setPull holds a negative distance at 0.
            if (distance <= 0 && mode_ != Mode::pulling && mode_ != Mode::armed) {
                return false;  // not a pull yet
            }
            setPull(distance);
            return true;  // the pull owns the drag
        }
        case QEvent::MouseButtonRelease: {
            if (!dragging_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
                return false;
            }
            dragging_ = false;
            if (mode_ != Mode::pulling && mode_ != Mode::armed) {
                return false;
            }
            release();
            return true;  // a pull is no click on the row below it
        }
        case QEvent::Wheel:
            return wheel(static_cast<QWheelEvent*>(event));
        default:
            return false;
    }
}

bool AppPullToRefresh::wheel(QWheelEvent* event) {
    if (dragging_ || mode_ == Mode::refreshing) {
        return false;
    }
    // Touchpads report pixels, plain wheels only angles: a notch of 120 gives 40 pixels of pull,
    // so two notches reach the threshold of 80.
    const double delta = event->pixelDelta().isNull() ? event->angleDelta().y() / 120.0 * wheelNotchPull
                                                      : double(event->pixelDelta().y());
    const bool pulling = mode_ == Mode::pulling || mode_ == Mode::armed;
    // These conditions guard only the start. A running pull also takes negative steps, so
    // scrolling the other way shrinks it.
    if (!pulling) {
        // Momentum after the fingers left starts no pull.
        if (delta <= 0 || event->phase() == Qt::ScrollMomentum || !atTop()) {
            return false;
        }
    }
    setPull(pull_ + delta);
    // A pull scrolled back to nothing is let go at once; otherwise the indicator would wait for
    // the quiet timer.
    if (event->phase() == Qt::ScrollEnd || pull_ <= 0) {
        wheelQuiet_->stop();
        release();
    } else {
        wheelQuiet_->start();
    }
    return true;
}

void AppPullToRefresh::setPull(double pull) {
    if (mode_ != Mode::pulling && mode_ != Mode::armed) {
        // Stopping short of the end does not emit finished, so the pending cleanup of leave cannot
        // hide the indicator in the middle of the new pull.
        motion_->stop();  // a pull caught while the last one leaves
        scale_ = 1;
    }
    pull_ = std::clamp(pull, 0.0, double(maximumPull));
    mode_ = pull_ >= threshold ? Mode::armed : Mode::pulling;
    // Linear from just above the edge to the resting place at the threshold, and on beyond it: a
    // pull of 0 gives -40, 40 gives -12, 80 gives 16 and 120 gives 44.
    top_ = -diameter + (restingTop + diameter) * pull_ / threshold;
    place();
    show();
    raise();
    update();
}

void AppPullToRefresh::release() {
    if (mode_ == Mode::armed) {
        tasks_.start(run());
    } else {
        leave(false);
    }
}

// Runs one refresh from release to shrinking away. The mode changes before the action is called,
// so no second pull can start while it is awaited.
QCoro::Task<> AppPullToRefresh::run() {
    const auto self = guardOf(this);
    mode_ = Mode::refreshing;
    // With the pull at 0, paintEvent does not take the later shrinking for a cancelled pull.
    pull_ = 0;
    animate(top_, restingTop,
            [this](double top) {
                top_ = top;
                place();
            },
            {});
    // With reduced motion the arc stands still, and paintEvent draws it as a fixed three quarters
    // of a circle.
    if (!AppMotion::reduce(this)) {
        spin_->start();
    }
    update();
    if (action_) {
        // The copy lives in the coroutine's frame, so the captures of a coroutine lambda stay
        // alive across the wait.
        auto action = action_;
        try {
            auto refreshing = action();
            co_await std::move(refreshing);
        } catch (...) {
            // The action's owner reports its failure.
        }
    }
    // The wait can outlast this widget, so members are touched again only if the guard still
    // holds.
    if (self) {
        leave(true);
    }
}

// Shrinks in place after a refresh, or slides back above the edge after a cancelled pull. The pull
// is cleared only at the end, as the arc is drawn from it on the way back.
void AppPullToRefresh::leave(bool shrink) {
    mode_ = Mode::leaving;
    spin_->stop();
    auto done = [this] {
        mode_ = Mode::idle;
        pull_ = 0;
        top_ = -diameter;
        scale_ = 1;
        hide();
    };
    if (shrink) {
        animate(
            1, 0,
            [this](double scale) {
                scale_ = scale;
                update();
            },
            done);
    } else {
        animate(
            top_, -diameter,
            [this](double top) {
                top_ = top;
                place();
            },
            done);
    }
}

void AppPullToRefresh::animate(double from, double to, std::function<void(double)> step,
                               std::function<void()> finished) {
    motion_->stop();
    // Without this, the steps and the finish of the previous animation would run along with the
    // new ones.
    motion_->disconnect(this);
    const auto duration = AppMotion::duration(this);
    // With no duration the end state is applied at once, and finished runs before this call
    // returns.
    if (duration.count() <= 0) {
        step(to);
        if (finished) {
            finished();
        }
        return;
    }
    motion_->setStartValue(from);
    motion_->setEndValue(to);
    motion_->setDuration(int(duration.count()));
    connect(motion_, &QVariantAnimation::valueChanged, this, [step](const QVariant& value) { step(value.toDouble()); });
    if (finished) {
        connect(motion_, &QVariantAnimation::finished, this, finished);
    }
    motion_->start();
}

void AppPullToRefresh::place() {
    if (!area_) {
        return;
    }
    // The widget is larger than the surface by the shadow's margin, 52 pixels against 40, so it
    // starts 6 pixels above top_. In an area 400 wide its left edge is at 174.
    setGeometry((area_->width() - side) / 2, int(std::lround(top_)) - shadowMargin, side, side);
}

void AppPullToRefresh::paintEvent(QPaintEvent*) {
    const auto theme = AppTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(side / 2.0, side / 2.0);
    // Moving the origin to the centre and back makes the surface shrink towards its middle, not
    // its corner.
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);

    // The round surface: glass over the surface colour in the liquid looks,
    // a raised container with a soft shadow in the classic ones.
    const QRectF surface(shadowMargin, shadowMargin, diameter, diameter);
    painter.setPen(Qt::NoPen);
    // The rings overlap, from the widest at an alpha of 0.05 to the narrowest at 0.15, so the
    // shadow darkens towards the surface. The shift of 1.5 drops it slightly below.
    for (int ring = 3; ring >= 1; --ring) {
        painter.setBrush(withAlpha(theme->scheme.shadow, 0.05 * (4 - ring)));
        painter.drawEllipse(surface.adjusted(-ring, -ring + 1.5, ring, ring + 1.5));
    }
    if (theme->liquid()) {
        painter.setBrush(compositeOver(theme->visuals->glassFill, theme->scheme.surfaceContainerHigh));
        painter.setPen(QPen(theme->visuals->glassBorder, 1));
    } else {
        painter.setBrush(theme->scheme.surfaceContainerHigh);
    }
    painter.drawEllipse(surface);

    // The arc: it grows with the pull and carries an arrowhead at its end;
    // while refreshing it turns, lengthening and shortening.
    const double radius = arcDiameter / 2;
    double start = 90;  // twelve o'clock, drawn clockwise
    double sweep = 270;
    double arrow = 0;
    double opacity = 1;
    // A cancelled pull keeps its look while it slides back.
    if (mode_ == Mode::pulling || mode_ == Mode::armed || (mode_ == Mode::leaving && pull_ > 0)) {
        const double progress = std::min(pull_ / threshold, 1.0);
        // The start keeps turning up to the maximum pull, while the length stops growing at the
        // threshold. At a pull of 80 the arc starts at -30 and sweeps 240, so its end is at twelve
        // o'clock.
        start = 90 - 180.0 * pull_ / maximumPull;
        sweep = 20 + 220 * progress;
        arrow = progress;
        // Opacity climbs from 0.35 towards 0.85 and jumps to 1 once armed, which shows that
        // letting go will refresh.
        opacity = mode_ == Mode::armed ? 1.0 : 0.35 + 0.5 * progress;
    } else if (spinning()) {
        // The wave goes from 0 to 1 and back within a loop. The start makes two full turns
        // meanwhile, so phases 0 and 1 look alike and the loop has no visible seam.
        const double wave = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * spinPhase_);
        start = 90 - 720 * spinPhase_ - 120 * wave;
        sweep = 30 + 230 * wave;
    }
    const QColor colour = withAlpha(theme->scheme.primary, opacity);
    QPainterPath arc;
    arc.arcMoveTo(centre.x() - radius, centre.y() - radius, arcDiameter, arcDiameter, start);
    // A negative sweep draws clockwise.
    arc.arcTo(centre.x() - radius, centre.y() - radius, arcDiameter, arcDiameter, start, -sweep);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, strokeWidth_, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(arc);
    if (arrow > 0) {
        const double end = start - sweep;
        const double radians = end * std::numbers::pi / 180;
        const QPointF head = onCircle(centre, radius, end);
        const QPointF outward(std::cos(radians), -std::sin(radians));
        const QPointF along(std::sin(radians), std::cos(radians));  // clockwise tangent
        // The triangle's base lies across the stroke and its tip points along the clockwise
        // tangent. It grows with the pull: a stroke of 2 at half the threshold gives a size of 2.
        const double size = strokeWidth_ * 2 * arrow;
        const QPointF points[] = {head + outward * size, head - outward * size, head + along * size};
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPolygon(points, 3);
    }
}

}  // namespace verdane
