/*
 * Lays out and paints one navigation entry by hand on top of QAbstractButton. The constructor sets
 * the checked state and style first and then fixes the size from sizeHint(), because the label
 * font, and with it the narrow height, depends on both. Painting reads the checked, hover, pressed
 * and focus state afresh each time, so the event handlers only record state and ask for a repaint.
 * Measuring and drawing share twoLines() and labelFont(), which keeps the drawn label in step with
 * the measured one. A click does not toggle the entry, since nextCheckState() is empty; selection
 * is set from outside.
 */
#include "features/main_scaffold/presentation/side_navigation_button.h"

#include "core/theme/app_color_scheme.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_shapes.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace verdane {
namespace {

constexpr int wideWidth = 200;
constexpr int wideHeight = 56;
constexpr int narrowWidth = 64;
// Equals the narrow button's 64 less the 3 pixels that paintEvent() leaves free on either side of
// the label.
constexpr int narrowLabelWidth = 58;
constexpr double glyphSize = 24;

// The label broken into at most two lines at `width`, the second ending in "…" when cut.
QStringList twoLines(const QFont& font, const QString& text, int width) {
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int consumed = 0;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        // A label that fits on one line leaves no text for the second, so createLine() returns an
        // invalid line.
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
        lines.append(part.trimmed());
    }
    layout.endLayout();
    // Text left over after the second line is joined to that line again, so that elidedText()
    // measures more than fits and puts the ellipsis at the end.
    if (consumed < text.size() && !lines.isEmpty()) {
        const QString rest = lines.takeLast() + text.mid(consumed);
        lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
    }
    return lines;
}

}  // namespace

SideNavigationButton::SideNavigationButton(bool wide, VerdaneIcon icon, QWidget* iconView, const QString& label,
                                           bool selected, SideNavigationButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), wide_(wide), icon_(icon), iconView_(iconView), label_(label), style_(style) {
    setCheckable(true);
    setChecked(selected);
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Mouse events then pass through to the widget underneath, while keyboard focus and keys still
    // reach this button.
    if (style_.parentHandlesPointer) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (iconView_) {
        iconView_->setParent(this);
        // Without this the icon view would take presses meant for the button.
        iconView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QSize hint = sizeHint();
    setFixedSize(hint);
    if (iconView_) {
        // A view without a valid size hint is treated as 24 × 24. In a wide button that puts it at
        // (16, 16), centred in the leading 56 pixel square; in a narrow one at (20, 12).
        const QSize viewSize = iconView_->sizeHint().isValid() ? iconView_->sizeHint() : QSize(24, 24);
        const QPoint at = wide_ ? QPoint((56 - viewSize.width()) / 2, (hint.height() - viewSize.height()) / 2)
                                : QPoint((hint.width() - viewSize.width()) / 2, 12);
        iconView_->setGeometry(QRect(at, viewSize));
    }
}

QFont SideNavigationButton::labelFont() const {
    QFont font = appTextFont(this, wide_ ? AppTextStyle::labelLarge : AppTextStyle::labelSmall);
    font.setWeight((isChecked() || style_.emphasized) ? QFont::Bold : QFont::Medium);
    return font;
}

// Adds the 12 above the icon, the icon's 24, a gap of 3 and the label, but never goes below 72. At
// 11 pixels two lines need ceil(23.1) = 24, giving 63 and so 72; at 20 pixels they need 42, giving
// 81. pixelSize() is -1 for a font set in points, hence the fallback to font metrics.
int SideNavigationButton::narrowHeight(const QFont& labelFont, const QString& label) {
    const QStringList lines = twoLines(labelFont, label, narrowLabelWidth);
    const double lineHeight =
        labelFont.pixelSize() > 0 ? labelFont.pixelSize() * 1.05 : QFontMetrics(labelFont).height();
    const double labelHeight = std::ceil(lines.size() * lineHeight);
    return std::max(72, int(std::ceil(12 + glyphSize + 3 + labelHeight)));
}

QSize SideNavigationButton::sizeHint() const {
    if (wide_) {
        return QSize(wideWidth, wideHeight);
    }
    return QSize(narrowWidth, narrowHeight(labelFont(), label_));
}

QString SideNavigationButton::displayedLabel() const {
    if (wide_) {
        // Leaves 132 pixels: the width less the 56 pixel icon area and 12 at the right edge, the
        // same rectangle paintEvent() draws into.
        return QFontMetrics(labelFont()).elidedText(label_, Qt::ElideRight, wideWidth - 56 - 12);
    }
    return twoLines(labelFont(), label_, narrowLabelWidth).join(QLatin1Char('\n'));
}

void SideNavigationButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    const AppColorScheme& s = theme->scheme;
    const bool selected = isChecked();
    const bool liquid = theme->liquid();
    const bool highContrast = AppMediaData::of(this).highContrast;
    // An invalid colour means no background; the branches below rely on isValid() to tell whether
    // the selection has already set one.
    QColor fill;
    if (selected && style_.fillWhenSelected) {
        fill = liquid && !highContrast && theme->visuals ? theme->visuals->selectionTint : s.secondaryContainer;
    }
    const bool hovered = hovered_ && !style_.neverHovered;
    const bool focused = focusLook_.showsFrame(hasFocus());
    // In the liquid look a press outranks hover and focus, and the overlay is blended onto a
    // selection fill. In the other look hover and focus only tint an entry that has no fill yet,
    // and focus adds an outline further down.
    if (liquid) {
        QColor overlay;
        if (isDown()) {
            overlay = withAlpha(s.onSurface, 0.12);
        } else if (hovered || focused) {
            overlay = withAlpha(s.primary, theme->dark() ? 0.10 : 0.075);
        }
        if (overlay.isValid()) {
            fill = fill.isValid() ? compositeOver(overlay, fill) : overlay;
        }
    } else if ((hovered || focused) && !fill.isValid()) {
        fill = highContrast ? s.surfaceContainerHighest : withAlpha(s.onSurface, 0.06);
    }
    // The half pixel inset keeps the 2 pixel focus outline from being cut off as much at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = appCornerShape(box, AppCornerRadii::all(liquid ? 18 : 16), liquid);
    if (fill.isValid()) {
        p.fillPath(shape, fill);
    }
    if (focused && !liquid) {
        p.strokePath(shape, QPen(s.primary, 2));
    }
    const QColor foreground = selected ? s.onSecondaryContainer : style_.emphasized ? s.primary : s.onSurfaceVariant;
    const QFont font = labelFont();
    p.setFont(font);
    p.setPen(foreground);
    if (wide_) {
        if (!iconView_) {
            paintVerdaneIcon(p, QRectF(0, 0, 56, 56), icon_, glyphSize, foreground);
        }
        // Set again so that the label does not depend on the painter state left by the icon
        // drawing.
        p.setFont(font);
        p.setPen(foreground);
        p.drawText(QRectF(56, 0, width() - 56 - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, displayedLabel());
    } else {
        if (!iconView_) {
            paintVerdaneIcon(p, QRectF(0, 12, width(), glyphSize), icon_, glyphSize, foreground);
        }
        p.setFont(font);
        p.setPen(foreground);
        p.drawText(QRectF(3, 12 + glyphSize + 3, width() - 6, height() - 12 - glyphSize - 3),
                   Qt::AlignHCenter | Qt::AlignTop, displayedLabel());
    }
}

void SideNavigationButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    focusLook_.focusIn(*event);
}

void SideNavigationButton::keyPressEvent(QKeyEvent* event) {
    if (focusLook_.keyPressed()) {
        update();
    }
    // Emits clicked() directly on the key press, so the button never enters the pressed state and
    // the base class does not handle these keys.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SideNavigationButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void SideNavigationButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

}  // namespace verdane
