/*
 * Draws a rounded choice button with a wrapped, centred title and reports presses through a
 * callback. The checked state of the base class holds the selection, and look() turns it and the
 * enabled state into the colours paintEvent() uses. titleLines() breaks the title for both
 * sizeHint() and painting, so measured and drawn lines follow the same rules.
 */
#include "core/widgets/controls/app_selection_button.h"

#include "core/widgets/ripples/app_ink_ripple.h"
#include "core/theme/app_theme.h"

#include <QPainter>
#include <QTextLayout>

namespace verdane {
namespace {
constexpr int horizontalPadding = 20, verticalPadding = 12;
}

AppSelectionButton::AppSelectionButton(QString title, bool selected, std::function<void()> onPressed,
                                       std::optional<int> maxLines, QWidget* parent)
    : QAbstractButton(parent),
      title_(std::move(title)),
      onPressed_(std::move(onPressed)),
      maxLines_(maxLines),
      ripple_(new AppInkRipple(this)) {
    setObjectName(QStringLiteral("app-selection-button"));
    // Checkable so that accessibility reports the selected state; the owner
    // decides the state, a click does not toggle it.
    setCheckable(true);
    setChecked(selected);
    setAccessibleName(title_);
    // Enabled follows from the callback given here; it is not recomputed later.
    setEnabled(bool(onPressed_));
    setMinimumSize(88, 48);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_)
            onPressed_();
    });
}

// setChecked() does not emit clicked, so a change made by the owner does not run the callback.
void AppSelectionButton::setSelected(bool selected) { setChecked(selected); }

AppSelectionButton::Look AppSelectionButton::look() const {
    const AppColorScheme& s = AppTheme::of(this)->scheme;
    Look look;
    // Disabled wins over selected: a disabled button gets the same fill, text and border whether
    // it is selected or not.
    if (!isEnabled()) {
        look.background = s.surfaceContainerHighest;
        look.text = withAlpha(s.onSurface, 0.38);
    } else {
        look.background = selected() ? s.primary : s.surface;
        look.text = selected() ? s.onPrimary : s.onSurface;
    }
    // A scheme may leave outlineVariant unset; an invalid colour would give no usable border, so
    // onBackground stands in.
    const QColor outlineVariant = s.outlineVariant.isValid() ? s.outlineVariant : s.onBackground;
    look.border = isEnabled() && selected() ? s.primary : outlineVariant;
    return look;
}

QStringList AppSelectionButton::titleLines(int width) const {
    QStringList lines;
    QTextLayout layout(title_, font());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        // With a limit of 2, the first line finds 0 lines stored and is added whole; the second
        // finds 1, which equals 2 - 1, and takes all the remaining text.
        if (maxLines_ && int(lines.size()) == *maxLines_ - 1) {
            // The last allowed line takes the rest of the text, elided.
            lines << fontMetrics().elidedText(title_.mid(line.textStart()), Qt::ElideRight, std::max(1, width));
            break;
        }
        // The break leaves a space at the line's end, which would push the centred text off the
        // middle.
        lines << title_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QSize AppSelectionButton::sizeHint() const {
    // The laid-out line runs a fraction past the rounded advance: one pixel more keeps it on one line.
    const int textWidth = fontMetrics().horizontalAdvance(title_) + 1;
    // At least one line is counted, so the height never falls to the padding alone.
    const int lines = std::max<qsizetype>(1, titleLines(textWidth).size());
    // A 100 px title on one 16 px line gives 141 x 40, which is then raised to 141 x 48.
    return QSize(textWidth + 2 * horizontalPadding, lines * fontMetrics().height() + 2 * verticalPadding)
        .expandedTo({88, 48});
}

QSize AppSelectionButton::minimumSizeHint() const { return {88, 48}; }

void AppSelectionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look l = look();
    // Half a pixel in on each side, the 1 px border falls on whole pixels inside the widget
    // instead of being cut at its edge.
    const QPainterPath shape =
        circularRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppCornerRadii::all(12));
    p.fillPath(shape, l.background);
    // The overlays are made of the text colour, which reads on either fill.
    ripple_->setBaseColor(l.text);
    // Painted after the fill and before the border and title, so the overlay tints the fill
    // without covering either.
    ripple_->paint(p, shape, {.disabled = !isEnabled(), .focused = hasFocus(), .hovered = underMouse()});
    p.setPen(QPen(l.border, 1));
    p.drawPath(shape);
    p.setPen(l.text);
    const QRect box = rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QStringList lines = titleLines(box.width());
    const int lineHeight = fontMetrics().height();
    // The block of lines is centred as a whole: three lines of 16 px start 24 px above the centre.
    int y = box.center().y() - int(lines.size()) * lineHeight / 2;
    for (const QString& line : lines) {
        p.drawText(QRect(box.left(), y, box.width(), lineHeight), Qt::AlignCenter, line);
        y += lineHeight;
    }
}

}  // namespace verdane
