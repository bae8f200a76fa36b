/*
 * Runs an asynchronous refresh on a click and draws a turning ring in place of the icon until it
 * ends. A click goes through press(), which disables the button, starts the spinner, awaits the
 * refresh and then undoes both. The refreshing_ flag links the two halves: press() sets it and
 * paintEvent() picks the icon or the ring by it. A click drops a failure, while code that awaits
 * press() itself receives it.
 */
#include "core/widgets/refresh/desktop_refresh_button.h"

#include "core/di/guard.h"
#include "core/icons/verdane_icons.h"
#include "core/theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace verdane {
namespace {

constexpr VerdaneIcon refreshIcon{0xE5D5};

}  // namespace

DesktopRefreshButton::DesktopRefreshButton(Refresh refresh, const QString& tooltip, QWidget* parent)
    : QToolButton(parent), refresh_(std::move(refresh)) {
    setObjectName(QStringLiteral("desktop-refresh-button"));
    setFixedSize(48, 48);
    setToolTip(tooltip);
    setAutoRaise(true);
    spinner_ = new QVariantAnimation(this);
    spinner_->setStartValue(0);
    spinner_->setEndValue(360);
    spinner_->setDuration(1000);
    // Loops without end, so only the stop() in press() ends the turning.
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
        spinnerAngle_ = angle.toInt();
        update();
    });
    connect(this, &QToolButton::clicked, this, [this] {
        press().then([] {},
                     [](const std::exception&) {
                         // The caller that owns the refresh reports its failure.
                     });
    });
}

QCoro::Task<> DesktopRefreshButton::press() {
    // Disabling the button stops clicks only; this check also covers direct calls to press().
    if (refreshing_) {
        co_return;
    }
    // The button may be destroyed while the refresh is awaited, so members are reached only
    // through this guard afterwards.
    const auto self = guardOf(this);
    refreshing_ = true;
    setEnabled(false);
    spinner_->start();
    update();
    // A local copy lives in the coroutine frame, so the callable and its captures outlast the
    // button if that goes first.
    auto refresh = refresh_;
    std::exception_ptr failure;
    try {
        auto refreshing = refresh();
        co_await std::move(refreshing);
    } catch (...) {
        // Kept rather than passed on here, so that the button is restored before the failure
        // leaves.
        failure = std::current_exception();
    }
    if (self) {
        self->refreshing_ = false;
        self->spinner_->stop();
        self->setEnabled(true);
        self->update();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void DesktopRefreshButton::paintEvent(QPaintEvent* event) {
    if (!refreshing_) {
        QToolButton::paintEvent(event);
        QPainter p(this);
        paintVerdaneIcon(p, QRectF(rect()), refreshIcon, 24, AppTheme::of(this)->scheme.onSurfaceVariant);
        return;
    }
    // A 20 x 20 progress ring, stroke 2, turning while the refresh runs.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::of(this)->scheme.primary, 2));
    // Angles count in sixteenths of a degree and grow anticlockwise, so the minus sign turns the
    // ring clockwise: 90 degrees gives -1440. The span of 270 * 16 leaves a quarter of the ring
    // open.
    p.drawArc(QRectF(14, 14, 20, 20), -spinnerAngle_ * 16, 270 * 16);
}

}  // namespace verdane
