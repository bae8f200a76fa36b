/*
 * Shows a message bar at the bottom centre of a window, with an optional action button and close
 * control. The static show() removes the bar already there, creates the new one as a child of the
 * window and, unless it is persistent, starts a timer that deletes it. The constructor adds the
 * controls, reserves room for them beside the text and installs an event filter on the window,
 * through which place() runs again at each resize. The bar paints its own rounded background under
 * the label's text.
 */
#include "core/widgets/refresh/refresh_snack_bar.h"

#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace verdane {
namespace {
const QString snackBarName = QStringLiteral("refresh-snack-bar");
constexpr int kMargin = 16;
constexpr int kMaximumWidth = 560;
constexpr int kControlGap = 4;
}  // namespace

RefreshSnackBar* RefreshSnackBar::show(QWidget* context, const QString& text, std::chrono::milliseconds duration) {
    RefreshSnackBarOptions options;
    options.duration = duration;
    return show(context, text, std::move(options));
}

RefreshSnackBar* RefreshSnackBar::show(QWidget* context, const QString& text, RefreshSnackBarOptions options) {
    QWidget* window = context->window();
    // Deleted at once rather than later, so the old bar is gone before the new one appears.
    // findChildren() returns a list of its own, which the deletions do not disturb.
    for (auto* shown : window->findChildren<RefreshSnackBar*>(snackBarName, Qt::FindDirectChildrenOnly)) {
        delete shown;
    }
    // Both values are read before the options are moved into the bar.
    const bool persistent = options.persistent;
    const auto duration = options.duration;
    auto* bar = new RefreshSnackBar(text, window, std::move(options));
    if (!persistent) {
        // With the bar as context object, the timer does nothing if the bar was closed or replaced
        // earlier.
        QTimer::singleShot(duration, bar, &QObject::deleteLater);
    }
    // Qualified because the static show() overloads hide the one inherited from QWidget.
    bar->QLabel::show();
    bar->raise();
    return bar;
}

RefreshSnackBar::RefreshSnackBar(const QString& text, QWidget* window, RefreshSnackBarOptions options)
    : QLabel(text, window), options_(std::move(options)) {
    setObjectName(snackBarName);
    setWordWrap(true);
    setAttribute(Qt::WA_TranslucentBackground);
    const AppColorScheme& scheme = AppTheme::of(window)->scheme;
    setAppLabelColor(this, scheme.onInverseSurface);
    if (options_.action) {
        auto* action = new QPushButton(options_.action->label, this);
        action->setObjectName(QStringLiteral("snack-bar-action"));
        action->setFlat(true);
        action->setCursor(Qt::PointingHandCursor);
        // A rule of its own: the theme's button rule overrides a palette.
        action->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; }").arg(scheme.inversePrimary.name(QColor::HexArgb)));
        connect(action, &QPushButton::clicked, this, [this] {
            // Works on a copy: the callback may show another snack bar, which deletes this one and
            // its options_ straight away.
            const std::function<void()> pressed = options_.action->onPressed;
            deleteLater();
            if (pressed) {
                pressed();
            }
        });
        controls_.append(action);
    }
    if (options_.showCloseIcon) {
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("snack-bar-close"));
        close->setAutoRaise(true);
        close->setIcon(verdaneGlyphIcon(closeCodePoint, scheme.onInverseSurface, 20));
        close->setIconSize(QSize(20, 20));
        close->setAccessibleName(QStringLiteral("Close"));
        connect(close, &QToolButton::clicked, this, &QObject::deleteLater);
        controls_.append(close);
    }
    // Widens the right margin so that the text wraps before the controls. Controls 60 and 28 wide
    // take 60 + 4 + 28 + 4 = 96, which makes the margin 112. This must precede place(), whose
    // heightForWidth() depends on the margins.
    int controlsWidth = 0;
    for (QAbstractButton* control : controls_) {
        controlsWidth += control->sizeHint().width() + kControlGap;
    }
    setContentsMargins(16, 14, 16 + controlsWidth, 14);
    window->installEventFilter(this);
    place();
}

bool RefreshSnackBar::eventFilter(QObject* watched, QEvent* event) {
    // Only the parent window's resize matters; the event is passed on, so the window still handles
    // it.
    if (watched == parent() && event->type() == QEvent::Resize) {
        place();
    }
    return QLabel::eventFilter(watched, event);
}

void RefreshSnackBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    painter.fillPath(theme->cornerShape(QRectF(rect()), theme->radii.snackBar),
                     options_.backgroundColor.value_or(theme->scheme.inverseSurface));
    // Ended before the label paints, because QLabel opens its own painter on the same widget.
    painter.end();
    QLabel::paintEvent(event);
}

void RefreshSnackBar::place() {
    const QWidget* window = parentWidget();
    // A window 1000 wide gives the maximum of 560 with x at 220; one 400 wide gives 368 with x at
    // 16. Below 32 the width stays at 0 instead of turning negative.
    const int width = std::min(kMaximumWidth, std::max(0, window->width() - 2 * kMargin));
    int height = heightForWidth(width);
    for (QAbstractButton* control : controls_) {
        // Leaves at least 6 pixels above and below the tallest control, even beside a single line
        // of text.
        height = std::max(height, control->sizeHint().height() + 12);
    }
    setGeometry((window->width() - width) / 2, window->height() - kMargin - height, width, height);
    int right = width - 8;
    // Laid out from the right, last control first, so the close control stands outermost. In a bar
    // 560 wide, a control 28 wide spans 524 to 552 and the next one ends at 520.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        const QSize size = (*it)->sizeHint();
        right -= size.width();
        (*it)->setGeometry(right, (height - size.height()) / 2, size.width(), size.height());
        right -= kControlGap;
    }
}

}  // namespace verdane
