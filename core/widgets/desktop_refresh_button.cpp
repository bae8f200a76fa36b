/*
 * A tool button that runs an asynchronous refresh and replaces its icon with a ring until that
 * ends. A click goes through press(), which other code can also await; the click handler drops the
 * failure, while a direct caller receives it.
 */
#include "core/widgets/desktop_refresh_button.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace verdane {

DesktopRefreshButton::DesktopRefreshButton(Refresh refresh, const QString& tooltip, QWidget* parent)
    : QToolButton(parent), refresh_(std::move(refresh)) {
    setObjectName(QStringLiteral("desktop-refresh-button"));
    setFixedSize(48, 48);
    setToolTip(tooltip);
    setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, [this] {
        press().then([] {}, [](const std::exception&) {
            // The caller that owns the refresh reports its failure.
        });
    });
}

QCoro::Task<> DesktopRefreshButton::press() {
    if (refreshing_) {
        co_return;
    }
    // The button may be destroyed while the refresh is awaited. The guarded pointer detects that,
    // and the local copy of the function keeps its captures alive until the coroutine ends.
    QPointer<DesktopRefreshButton> self(this);
    refreshing_ = true;
    setEnabled(false);
    update();
    auto refresh = refresh_;
    std::exception_ptr failure;
    try {
        co_await refresh();
    } catch (...) {
        failure = std::current_exception();
    }
    // The button is made usable again before the failure is rethrown, so a failed refresh can be
    // retried.
    if (self) {
        self->refreshing_ = false;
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
        return;
    }
    // A 20 x 20 progress ring, stroke 2.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::of(this)->scheme.primary, 2));
    // Qt counts arc angles in sixteenths of a degree, so this spans three quarters of a circle.
    // The offset of 14 centres 20 px in the 48 px button.
    p.drawArc(QRectF(14, 14, 20, 20), spinnerAngle_ * 16, 270 * 16);
}

}  // namespace verdane
