/*
 * Shows a plain text message at the bottom centre of a window for a given time. The static show()
 * deletes the bar already there, creates a new one as a child of the window and times its
 * deletion. An event filter on the window calls place() at each resize, and paintEvent() fills a
 * rounded background before the label draws its text.
 */
#include "core/widgets/refresh_snack_bar.h"

#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace verdane {
namespace {
const QString snackBarName = QStringLiteral("refresh-snack-bar");
constexpr int kMargin = 16;
constexpr int kMaximumWidth = 560;
}  // namespace

RefreshSnackBar* RefreshSnackBar::show(QWidget* context, const QString& text, std::chrono::milliseconds duration) {
    QWidget* window = context->window();
    for (auto* shown : window->findChildren<RefreshSnackBar*>(snackBarName, Qt::FindDirectChildrenOnly)) {
        delete shown;
    }
    auto* bar = new RefreshSnackBar(text, window);
    // The timer is bound to the bar, so it lapses if a newer message has deleted the bar first.
    QTimer::singleShot(duration, bar, &QObject::deleteLater);
    bar->QLabel::show();
    bar->raise();
    return bar;
}

RefreshSnackBar::RefreshSnackBar(const QString& text, QWidget* window) : QLabel(text, window) {
    setObjectName(snackBarName);
    setWordWrap(true);
    // Set before place(), since heightForWidth() counts the margins in.
    setContentsMargins(16, 14, 16, 14);
    setAttribute(Qt::WA_TranslucentBackground);
    setAppLabelColor(this, AppTheme::of(window)->scheme.onInverseSurface);
    window->installEventFilter(this);
    place();
}

bool RefreshSnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        place();
    }
    return QLabel::eventFilter(watched, event);
}

void RefreshSnackBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    painter.fillPath(theme->cornerShape(QRectF(rect()), theme->radii.snackBar), theme->scheme.inverseSurface);
    // The label opens a painter of its own on this widget, so this one has to end first.
    painter.end();
    QLabel::paintEvent(event);
}

void RefreshSnackBar::place() {
    const QWidget* window = parentWidget();
    // Keeps 16 pixels free at each side up to the maximum width: a window 500 wide gives 468, one
    // 800 wide gives 560.
    const int width = std::min(kMaximumWidth, std::max(0, window->width() - 2 * kMargin));
    const int height = heightForWidth(width);
    setGeometry((window->width() - width) / 2, window->height() - kMargin - height, width, height);
}

}  // namespace verdane
