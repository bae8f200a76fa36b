/*
 * Shows one action as a panel with its text, a coloured type chip and its time, and passes a left
 * click to onTap. Texts and colours depend on where the row stands, so build waits until the row
 * has a parent or is polished. Theme and language changes rebuild it through a queued call, with
 * built_ and rebuildQueued_ holding back needless builds.
 */
#include "features/verdane/presentation/widgets/verdane_action_row.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Neutral leaves the switch and takes the grey at the end, so a value outside the listed cases
// also gets a colour.
QColor actionRowTypeColor(ActionType type) {
    switch (type) {
        case ActionType::positive:
            return QColor::fromRgba(0xFF4CAF50);
        case ActionType::negative:
            return QColor::fromRgba(0xFFF44336);
        case ActionType::neutral:
            break;
    }
    return QColor::fromRgba(0xFF9E9E9E);
}

QString actionRowTypeText(const QWidget* context, ActionType type) {
    switch (type) {
        case ActionType::positive:
            return appInlineText(context, "善行", "善行", "Positive");
        case ActionType::negative:
            return appInlineText(context, "恶行", "惡行", "Negative");
        case ActionType::neutral:
            break;
    }
    return appInlineText(context, "中性", "中性", "Neutral");
}

}  // namespace

// With a parent the content is built at once. Without one, event builds it when the row is placed
// or first polished.
VerdaneActionRow::VerdaneActionRow(VerdaneActionViewInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("verdane-action-") + inputs_.action.id);
    setCursor(inputs_.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (parent) {
        build();
    }
}

// The base class handles the event first. A row from verdaneActionView starts without a parent, so
// adding it to a placed layout sends ParentChange and builds it; the Polish that follows finds
// built_ set and does nothing. Being detached does not rebuild.
bool VerdaneActionRow::event(QEvent* event) {
    const bool result = QWidget::event(event);
    const bool placed = event->type() == QEvent::ParentChange && parentWidget();
    const bool restyled = event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange;
    if ((event->type() == QEvent::Polish && !built_) || placed) {
        build();
    } else if (restyled && built_ && !rebuildQueued_) {
        // After the change has reached every view: building anew deletes children it may still visit.
        rebuildQueued_ = true;
        // The timer is bound to this, so it does not fire for a destroyed row. The flag folds a
        // theme and a language change arriving together into one rebuild.
        QTimer::singleShot(0, this, [this] {
            rebuildQueued_ = false;
            build();
        });
    }
    return result;
}

// The old layout has to go first, since a widget accepts no second one. Deleting the direct
// children takes their descendants along; on the first build there is nothing to delete.
void VerdaneActionRow::build() {
    delete layout();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    built_ = true;
    const domain::ActionEntity& action = inputs_.action;
    const QColor typeColor = actionRowTypeColor(action.type);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* text = new QLabel(action.fullContent());
    text->setObjectName(QStringLiteral("verdane-action-row-text"));
    text->setWordWrap(true);
    // Markup typed into an action is shown as written instead of being interpreted.
    text->setTextFormat(Qt::PlainText);
    setAppTextStyle(text, AppTextStyle::bodyLarge);
    top->addWidget(text, 1, Qt::AlignTop);
    auto* type = new QLabel(actionRowTypeText(this, action.type));
    type->setObjectName(QStringLiteral("verdane-action-row-type"));
    // The chip's background is its text colour at alpha 40 of 255. HexArgb keeps that alpha in the
    // style sheet: the positive green becomes #284caf50.
    type->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 2px 6px; font-size: 11px;")
            .arg(typeColor.name(),
                 QColor(typeColor.red(), typeColor.green(), typeColor.blue(), 40).name(QColor::HexArgb)));
    top->addWidget(type, 0, Qt::AlignTop);
    column->addLayout(top);
    auto* time =
        new QLabel(formatLocalizedDateTime(AppLocalizations::of(this), action.createdAt.value_or(action.timestamp)));
    time->setObjectName(QStringLiteral("verdane-action-row-time"));
    time->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                            .arg(appThemeSecondaryTextColor(this, QColor::fromRgba(0xFF757575)).name(QColor::HexArgb)));
    column->addWidget(time);

    auto* panel =
        new AppAdaptiveContentPanel(body, {.padding = QMargins(16, 14, 16, 14), .radii = AppCornerRadii::all(16)});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

// Dragging off the row before letting go cancels the tap. Other releases reach the base handler,
// which ignores them.
void VerdaneActionRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && inputs_.onTap) {
        inputs_.onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// The row is returned without a parent; the caller owns it until a layout takes it.
QWidget* verdaneActionView(VerdaneActionViewInputs inputs) { return new VerdaneActionRow(std::move(inputs)); }

}  // namespace verdane
