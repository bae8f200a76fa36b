/*
 * A button that puts a fixed text on the clipboard and paints its own icon from the copied flag. A
 * click runs copy(), which sets the flag and starts the timer; the timeout clears it, and both
 * changes request a repaint.
 */
#include "core/theme/app_copy_button.h"

#include "core/theme/app_inline_text.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>

namespace verdane {

AppCopyButton::AppCopyButton(QString text, bool aiGenerated, std::optional<QColor> iconColor, QWidget* parent)
    : QToolButton(parent), text_(std::move(text)), aiGenerated_(aiGenerated), iconColor_(iconColor) {
    setObjectName(QStringLiteral("app-copy-button"));
    setFixedSize(48, 48);
    setAutoRaise(true);
    // The text is set only here, so a button built with an empty text stays disabled.
    setEnabled(!text_.isEmpty());
    setToolTip(appInlineText(this, "复制", "複製", "Copy"));
    resetTimer_.setSingleShot(true);
    resetTimer_.setInterval(2000);
    connect(&resetTimer_, &QTimer::timeout, this, [this] {
        copied_ = false;
        update();
    });
    connect(this, &QToolButton::clicked, this, &AppCopyButton::copy);
}

QString AppCopyButton::aiGeneratedLabel(const QWidget* widget) {
    return appInlineText(widget, "AI 生成内容", "AI 生成內容", "AI-generated content");
}

QString AppCopyButton::clipboardText() const {
    // The label is looked up at each call, so it follows the widget's current locale.
    return aiGenerated_ ? aiGeneratedLabel(this) + QStringLiteral("\n\n") + text_ : text_;
}

void AppCopyButton::copy() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        return;  // no clipboard: no confirmation
    }
    clipboard->setText(clipboardText());
    copied_ = true;
    resetTimer_.start();  // restarts the 2 s after every copy
    update();
}

void AppCopyButton::paintEvent(QPaintEvent* event) {
    // The base class paints first, so the icon lands on top of the button's background.
    QToolButton::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = iconColor_.value_or(AppTheme::of(this)->scheme.onSurfaceVariant);
    p.setPen(QPen(isEnabled() ? color : withAlpha(color, 0.38), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Centres a 20-px icon in the 48-px button: (48 - 20) / 2 = 14.
    const QRectF box(14, 14, 20, 20);
    if (copied_) {
        // The stroke runs through (17, 24), (22, 30) and (32, 18).
        QPainterPath check;
        check.moveTo(box.left() + 3, box.center().y());
        check.lineTo(box.left() + 8, box.bottom() - 4);
        check.lineTo(box.right() - 2, box.top() + 4);
        p.drawPath(check);
    } else {
        // The front sheet covers 19 to 34 both ways; the polyline below draws just the top and
        // left edges of the sheet behind it.
        p.drawRoundedRect(box.adjusted(5, 5, 0, 0), 2, 2);
        p.drawPolyline(QPolygonF({box.topLeft() + QPointF(0, 12), box.topLeft(), box.topLeft() + QPointF(12, 0)}));
    }
}

}  // namespace verdane
