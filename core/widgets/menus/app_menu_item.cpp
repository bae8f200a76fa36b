/*
 * Provides the content, colours and button of a single menu entry. An item carries a builder
 * rather than a widget, so a fresh view is made each time a menu is put together. The button wraps
 * that view, lets presses pass through it and paints a state colour beneath it. Names for
 * assistive technology come from the same item and view.
 */
#include "core/widgets/menus/app_menu_item.h"
#include "core/widgets/menus/menu_metrics.h"

#include "core/theme/app_shapes.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>

namespace verdane {
namespace {

// With an icon the label starts at 12 + 24 + 12 = 48 from the left, without one at 12.
constexpr int rowPadding = 12;
constexpr int iconSize = 24;
constexpr int iconGap = 12;

// A one-line label that may be narrower than its text: the text then ends
// in an ellipsis, so a narrow menu cuts its entries instead of overflowing.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of zero lets the layout squeeze the label below its text; the height is
    // kept.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // The text is cut for the current width at painting time only. text() keeps the full string,
    // which is also what the accessible name uses.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect box = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, box.width());
        style()->drawItemText(&painter, box, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

}  // namespace

AppMenuItemRow::AppMenuItemRow(QString text, std::optional<VerdaneIcon> icon, QWidget* parent, TextFit fit)
    : QWidget(parent), icon_(icon),
      label_(fit == TextFit::elide ? new ElidedLabel(std::move(text)) : new QLabel(std::move(text))) {
    setObjectName(QStringLiteral("app-menu-item-row"));
    // A wrapped label can outgrow one line, so it brings its own space above and below. Plain text
    // keeps characters that look like markup visible as typed.
    if (fit == TextFit::wrap) {
        label_->setWordWrap(true);
        label_->setTextFormat(Qt::PlainText);
        label_->setContentsMargins(0, 10, 0, 10);
    }
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAppTextStyle(label_, AppTextStyle::labelLarge);
    auto* layout = new QHBoxLayout(this);
    // The glyph is painted in the space the left margin keeps for it.
    layout->setContentsMargins(rowPadding + (icon_ ? iconSize + iconGap : 0), 0, rowPadding, 0);
    layout->addWidget(label_, 1);
}

QString AppMenuItemRow::text() const { return label_->text(); }

void AppMenuItemRow::paintEvent(QPaintEvent*) {
    if (!icon_) {
        return;
    }
    const auto& scheme = AppTheme::of(this)->scheme;
    const QColor color = isEnabled() ? scheme.onSurfaceVariant : withAlpha(scheme.onSurface, 0.38);
    QPainter painter(this);
    // Centred vertically: in a row 48 high the glyph starts at (48 - 24) / 2 = 12.
    const QRectF box(rowPadding, (height() - iconSize) / 2.0, iconSize, iconSize);
    paintVerdaneIcon(painter, box, *icon_, iconSize, color);
}

AppMenuItemViewBuilder appMenuItemRow(QString text, std::optional<VerdaneIcon> icon, AppMenuItemRow::TextFit fit) {
    // The builder may run many times, so it copies the text on each call. The row has no parent
    // yet; the caller must put it in a layout or own it.
    return [text = std::move(text), icon, fit] { return new AppMenuItemRow(text, icon, nullptr, fit); };
}

AppAdaptivePopupMenuItem appMenuItem(QVariant value, QString text, std::optional<VerdaneIcon> icon, bool enabled) {
    return {std::move(value), appMenuItemRow(std::move(text), icon), enabled, {}};
}

// The item's own name comes first, then the row's text, then the view's accessible name. Without a
// view the name is empty.
QString appMenuItemAccessibleName(const AppAdaptivePopupMenuItem& item, const QWidget* view) {
    if (!item.accessibleName.isEmpty()) {
        return item.accessibleName;
    }
    if (auto* row = qobject_cast<const AppMenuItemRow*>(view)) {
        return row->text();
    }
    return view ? view->accessibleName() : QString();
}

// The order of the checks is the priority: an entry both pressed and hovered gets 0.12, not 0.07,
// and focus shows only when neither applies.
QColor appMenuItemOverlay(const AppTheme& theme, const AppInteractionState& state) {
    if (state.disabled) {
        return Qt::transparent;
    }
    if (state.pressed) {
        return withAlpha(theme.scheme.onSurface, 0.12);
    }
    if (state.hovered) {
        return withAlpha(theme.scheme.onSurface, 0.07);
    }
    if (state.focused) {
        return withAlpha(theme.scheme.primary, 0.12);
    }
    return Qt::transparent;
}

AppMenuItemButton::AppMenuItemButton(const AppAdaptivePopupMenuItem& item, QWidget* parent)
    : QAbstractButton(parent), value_(item.value) {
    setObjectName(QStringLiteral("app-menu-item"));
    // Makes Qt repaint on entering and leaving, which the hover colour depends on.
    setAttribute(Qt::WA_Hover);
    // Focus comes from the keyboard only, so a pointer shows just its hover.
    setFocusPolicy(Qt::TabFocus);
    setMinimumSize(kMenuItemHeight, kMenuItemHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (item.view) {
        view_ = item.view();
    }
    if (view_) {
        // Presses on the view belong to the button.
        view_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(view_);
    }
    setAccessibleName(appMenuItemAccessibleName(item, view_));
    // Disabling the button also disables the view inside it, which is how a row knows to dim its
    // icon.
    setEnabled(item.enabled);
}

// Computed from the live state at each paint, so there is no stored state to keep in step.
QColor AppMenuItemButton::overlay() const {
    return appMenuItemOverlay(
        *AppTheme::of(this),
        {.disabled = !isEnabled(), .pressed = isDown(), .focused = hasFocus(), .hovered = underMouse()});
}

void AppMenuItemButton::paintEvent(QPaintEvent*) {
    const QColor color = overlay();
    if (color.alpha() == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(superellipseRect(rect(), AppCornerRadii::all(14)), color);
}

void AppMenuItemButton::keyPressEvent(QKeyEvent* event) {
    // Return and Enter click the entry as well as the keys the base class handles. Repeats are
    // left out so that a held key chooses just once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace verdane
