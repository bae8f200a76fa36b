/*
 * Draws and runs the tappable controls of the action forms. Data flows one way: the owner pushes
 * text, colours and selection in through the setters, which store them and request a repaint, and
 * a click goes back out through the stored callback. That callback also decides whether a control
 * is enabled, so one without a callback cannot be clicked. Before the callback runs, keyboard
 * focus is cleared in the control's window.
 */
#include "features/verdane/presentation/widgets/action_association_selector.h"

#include "core/theme/app_theme.h"
#include "features/verdane/presentation/widgets/action_form_painting.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace verdane {
namespace {

constexpr double kSelectorRadius = 12;

// A font sized in pixels reports a point size of -1; it then keeps its size and only the weight
// changes.
QFont actionSelectorFont(const QWidget* widget, double scale, bool bold = false) {
    QFont font = widget->font();
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * scale);
    }
    font.setBold(bold);
    return font;
}

}  // namespace

QColor actionPositiveColor() { return QColor(0x2E, 0x7D, 0x32); }
QColor actionNegativeColor() { return QColor(0xD3, 0x2F, 0x2F); }

// Focus in another window is left alone, and a null `inside` does nothing.
void actionClearFocus(const QWidget* inside) {
    if (QWidget* focused = QApplication::focusWidget(); focused && inside && focused->window() == inside->window()) {
        focused->clearFocus();
    }
}

ActionAssociationSelector::ActionAssociationSelector(Params params, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The callback is looked up at click time, so one replaced through setParams takes effect
    // without reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (params_.onTap) {
            actionClearFocus(this);
            params_.onTap();
        }
    });
    setParams(std::move(params));
}

void ActionAssociationSelector::setParams(Params params) {
    params_ = std::move(params);
    // Painting reads params_ directly; this joined text only keeps the button's own text property
    // in step.
    setText(params_.label + QLatin1Char('\n') + params_.valueText);
    setAccessibleName(params_.label + QStringLiteral(", ") + params_.valueText);
    applyEnabled();
    update();
}

void ActionAssociationSelector::applyEnabled() { setEnabled(bool(params_.onTap)); }

QSize ActionAssociationSelector::sizeHint() const {
    const QFontMetricsF label(actionSelectorFont(this, 0.85));
    const QFontMetricsF value(font());
    // The 26 is the 2 pixel gap between the lines plus 12 above and below. Heights of 14 and 17
    // give 57, and paintEvent then starts the label at (57 - 14 - 17 - 2) / 2 = 12.
    return QSize(160, int(std::ceil(label.height() + value.height() + 26)));
}

QSize ActionAssociationSelector::minimumSizeHint() const { return QSize(64, sizeHint().height()); }

void ActionAssociationSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset keeps the 1 pixel border wholly inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kSelectorRadius, kSelectorRadius);
    if (isDown()) {
        painter.fillPath(shape, actionTint(appThemeAccentColor(this), 0.08));
    }
    painter.setPen(QPen(appThemeNeutralBorderColor(this, QColor(0xE0, 0xE0, 0xE0)), 1));
    painter.drawPath(shape);

    const QColor secondary = appThemeSecondaryTextColor(this, QColor(0x75, 0x75, 0x75));
    const QColor primary = appThemePrimaryTextColor(this, QColor(0x21, 0x21, 0x21));
    const QFont labelFont = actionSelectorFont(this, 0.85);
    const double labelHeight = QFontMetricsF(labelFont).height();
    const double valueHeight = QFontMetricsF(font()).height();
    const double top = (height() - labelHeight - valueHeight - 2) / 2;
    // This is the right edge of the text, not its width. For a width of 160 it is 148, or 120 with
    // an icon, whose box starts at 124; the text boxes are then 136 or 108 wide.
    double right = width() - 12;
    if (params_.trailingIcon) {
        const QRectF iconBox(width() - 36, (height() - 24) / 2.0, 24, 24);
        paintVerdaneIcon(painter, iconBox, *params_.trailingIcon, 20, appThemeAccentColor(this));
        right = iconBox.left() - 4;
    }
    const QRectF labelBox(12, top, right - 12, labelHeight);
    const QRectF valueBox(12, top + labelHeight + 2, right - 12, valueHeight);
    const QColor valueColor = params_.hasValue ? primary : secondary;
    // Beside an icon the text is left-aligned and a long value is cut with an ellipsis; without
    // one both lines go through the fitted-text painter with its default alignment.
    if (params_.trailingIcon) {
        actionPaintFittedText(painter, labelBox, params_.label, labelFont, secondary, Qt::AlignLeft | Qt::AlignVCenter);
        painter.setFont(font());
        painter.setPen(valueColor);
        painter.drawText(valueBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font()).elidedText(params_.valueText, Qt::ElideRight, valueBox.width()));
    } else {
        actionPaintFittedText(painter, labelBox, params_.label, labelFont, secondary);
        actionPaintFittedText(painter, valueBox, params_.valueText, font(), valueColor);
    }
}

ActionOutlinedChoice::ActionOutlinedChoice(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActionOutlinedChoice::setLook(QString text, QColor color, QColor borderColor, bool filled, bool heavy) {
    setText(std::move(text));
    // The parameter was moved from above, so the text is read back from the button.
    setAccessibleName(this->text());
    color_ = std::move(color);
    border_ = std::move(borderColor);
    filled_ = filled;
    heavy_ = heavy;
    update();
}

QSize ActionOutlinedChoice::sizeHint() const {
    // A font height of 17 gives 41 and is raised to 48; a height of 30 gives 54.
    return QSize(96, std::max(48, int(QFontMetricsF(font()).height() + 24)));
}

QSize ActionOutlinedChoice::minimumSizeHint() const { return QSize(48, sizeHint().height()); }

void ActionOutlinedChoice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half of 1.5, the thickest border drawn below, so selecting never clips the
    // outline.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(box, kSelectorRadius, kSelectorRadius);
    // The selected fill takes precedence, so pressing a filled button does not change its tint.
    if (filled_) {
        painter.fillPath(shape, actionTint(color_, 0.14));
    } else if (isDown()) {
        painter.fillPath(shape, actionTint(color_, 0.06));
    }
    painter.setPen(QPen(border_, filled_ ? 1.5 : 1));
    painter.drawPath(shape);
    QFont font = this->font();
    font.setWeight(heavy_ ? QFont::Bold : QFont::Medium);
    actionPaintFittedText(painter, box.adjusted(8, 0, -8, 0), text(), font,
                          isEnabled() ? color_ : actionTint(color_, 0.5));
}

ActionPolarityButton::ActionPolarityButton(QString label, QColor color, bool selected, std::function<void()> onTap,
                                           QWidget* parent)
    : ActionOutlinedChoice(parent),
      label_(std::move(label)),
      base_(std::move(color)),
      selected_(selected),
      onTap_(std::move(onTap)) {
    setCheckable(true);
    // This is decided once: onTap_ is never replaced after construction.
    setEnabled(bool(onTap_));
    // A checkable button has already flipped its checked state when clicked is emitted, which is
    // why the handler first puts it back to selected_.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The form decides the selection; the click itself toggles nothing.
        setChecked(selected_);
        if (onTap_) {
            actionClearFocus(this);
            onTap_();
        }
    });
    applyLook();
}

void ActionPolarityButton::setSelected(bool selected) {
    selected_ = selected;
    applyLook();
}

// Checked state, fill and bold text all derive from selected_ here, so they cannot drift apart.
void ActionPolarityButton::applyLook() {
    setChecked(selected_);
    setLook(label_, base_, base_, selected_, selected_);
}

}  // namespace verdane
