/*
 * Shows one goal in a dialog and keeps it current while open. The public constructor has makeParts
 * build the widgets first, since the base class wants them as parameters, and passes them to the
 * private constructor, which wires the buttons and listens to the goal and custom seed
 * controllers. A change in either runs rebuild, which empties the body and fills it again from
 * currentGoal. Title and buttons are made once and outlive these rebuilds.
 */
#include "features/goals/presentation/widgets/goal_detail_dialog.h"

#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/widgets/goal_dialog_sizing.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "features/goals/presentation/widgets/goal_seed_names.h"
#include "features/goals/presentation/widgets/goal_timeline.h"
#include "features/goals/presentation/widgets/goal_view_style.h"
#include "features/goals/presentation/widgets/milestone_management_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

// Carries the widgets from makeParts to both the base class and the members, so that the two use
// the same objects; it deletes nothing.
struct GoalDetailDialog::Parts {
    QWidget* title;
    QWidget* body;
    QPushButton* milestone;
    QPushButton* ok;
};

namespace {

QColor goalDetailMilestoneForeground(const QWidget* context) {
    if (isClassicLightTheme(context)) {
        return goalView::purple;
    }
    const AppColorScheme& scheme = AppTheme::of(context)->scheme;
    return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
}

QLabel* goalDetailBadge(const QWidget* context, const Goal& goal) {
    const AppLocalizations texts = AppLocalizations::of(context);
    QString text;
    QColor color;
    // Deletion is tested first and by either mark, so a goal that was completed and then deleted
    // reads Deleted. A status other than these two falls through to in progress.
    if (goal.deleted || goal.status == GoalStatus::deleted) {
        text = texts.pick(QStringLiteral("已删除"), QStringLiteral("已刪除"), QStringLiteral("Deleted"));
        color = goalView::red;
    } else if (goal.status == GoalStatus::completed) {
        text = texts.pick(QStringLiteral("已完成"), QStringLiteral("已完成"), QStringLiteral("Completed"));
        color = goalView::green;
    } else {
        text = texts.text(u"goals_status_in_progress");
        color = goalView::blue;
    }
    auto* badge = new QLabel(text);
    badge->setObjectName(QStringLiteral("goal-detail-status"));
    setAppTextStyle(badge, AppTextStyle::labelMedium, {.weight = 600});
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,0.14); border-radius: 8px; "
                                        "padding: 3px 8px; }")
                             .arg(color.name())
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue()));
    return badge;
}

// Builds the heading and a tinted panel with one row per milestone. An empty list would leave a
// bare panel, so rebuild calls this only when there are milestones, and gives the returned widget
// its parent.
QWidget* goalDetailMilestoneRecords(const QWidget* context, const Goal& goal) {
    const QColor accent = goalDetailMilestoneForeground(context);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("goal-detail-milestones"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QWidget;
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(verdaneGlyphIcon(goalView::flagGlyph, accent, 18).pixmap(18, 18));
    headingRow->addWidget(icon);
    auto* title = new QLabel(appInlineText(context, "里程碑记录", "里程碑記錄", "Milestone Records"));
    setAppTextStyle(title, AppTextStyle::titleSmall, {.weight = 600});
    setAppLabelColor(title, accent);
    headingRow->addWidget(title, 1);
    column->addWidget(heading);
    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(10);
    for (const MilestoneItem& milestone : MilestoneManagementDialog::sortedNewestFirst(goal.milestones)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* dot = new QLabel;
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 4px; }").arg(goalView::purple.name()));
        row->addWidget(dot, 0, Qt::AlignTop | Qt::AlignHCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* content = new PlainTextLabel(milestone.content);
        content->setWordWrap(true);
        content->setObjectName(QStringLiteral("goal-detail-milestone-content"));
        auto* date = new PlainTextLabel(milestone.date);
        setAppTextStyle(date, AppTextStyle::bodySmall);
        setAppLabelColor(date, appThemeSecondaryTextColor(context));
        texts->addWidget(content);
        texts->addWidget(date);
        row->addLayout(texts, 1);
        rowColumn->addLayout(row);
    }
    column->addWidget(new AppAdaptiveContentPanel(
        rows, {.padding = QMargins(14, 12, 14, 12), .fill = withAlpha(goalView::purple, 0.06)}));
    return box;
}

}  // namespace

// Runs before the dialog is constructed, so it is static and takes theme and language from
// context. The body gets an empty column for rebuild to fill, and the buttons do nothing until the
// private constructor connects them.
GoalDetailDialog::Parts GoalDetailDialog::makeParts(QWidget* context, const Goal& goal) {
    auto* title = new QWidget;
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* text = new QLabel(appInlineText(context, "目标详情", "目標詳情", "Goal Details"));
    setAppTextStyle(text, AppTextStyle::headlineSmall, {.weight = 600});
    row->addWidget(text, 1);
    row->addWidget(goalDetailBadge(context, goal), 0, Qt::AlignVCenter);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("goal-detail-body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* milestone = new QPushButton(appInlineText(context, "里程碑", "里程碑", "Milestone"));
    milestone->setObjectName(QStringLiteral("goal-detail-milestone"));
    milestone->setFlat(true);
    auto* ok = new QPushButton(appInlineText(context, "确定", "確定", "OK"));
    ok->setObjectName(QStringLiteral("goal-detail-ok"));
    ok->setDefault(true);
    return {title, body, milestone, ok};
}

// The 560 here must match the width rebuild passes to goalDialogBodyWidth, or the body is sized
// for a different dialog.
AppAdaptiveAlertDialogParams GoalDetailDialog::paramsOf(const Parts& parts) {
    AppAdaptiveAlertDialogParams params;
    params.title = AppDialogTitle(parts.title);
    params.content = parts.body;
    params.actions = {parts.milestone, parts.ok};
    params.maxWidth = 560;
    params.scrollable = true;
    return params;
}

// goal is copied, not moved: makeParts reads it too, and C++ leaves open which argument is
// evaluated first, so a move could hand makeParts an emptied goal.
GoalDetailDialog::GoalDetailDialog(ProviderContainer& container, Goal goal, QWidget* context, GoalClock clock)
    : GoalDetailDialog(container, goal, context, std::move(clock), makeParts(context, goal)) {}

// The cast of the body's layout depends on makeParts having given it a QVBoxLayout. container_ is
// only a reference, so the container must outlive the dialog, while the shared pointers keep both
// controllers alive.
GoalDetailDialog::GoalDetailDialog(ProviderContainer& container, Goal goal, QWidget* context, GoalClock clock,
                                   Parts parts)
    : AppAdaptiveAlertDialog(paramsOf(parts), context),
      container_(container),
      goals_(container.read(goalControllerProvider)),
      customSeeds_(container.read(customSeedControllerProvider)),
      goal_(std::move(goal)),
      clock_(std::move(clock)),
      body_(static_cast<QVBoxLayout*>(parts.body->layout())),
      milestone_(parts.milestone) {
    setObjectName(QStringLiteral("goal-detail-dialog"));
    connect(parts.ok, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    connect(milestone_, &QPushButton::clicked, this, [this] { showAddMilestoneDialog(); });
    // Either controller can change what is shown: one holds the goal, the other the custom seeds
    // goalSeedNames looks up.
    goals_->listen(this, [this](const GoalState&) { rebuild(); });
    customSeeds_->listen(this, [this](const CustomSeedState&) { rebuild(); });
    rebuild();
}

// Finishes when the awaited showAppAnchoredDialog does. The dialog is made without a clock, so the
// default time applies.
QCoro::Task<> GoalDetailDialog::show(QWidget* context, ProviderContainer& container, Goal goal) {
    ProviderContainer* held = &container;
    auto showing =
        showAppAnchoredDialog(context, [held, goal, context] { return new GoalDetailDialog(*held, goal, context); });
    co_await std::move(showing);
}

// Searches by id on each call and returns a copy, which later state changes do not touch. With
// goal_ as fallback, a goal that has left the list can still be shown.
Goal GoalDetailDialog::currentGoal() const {
    for (const Goal& goal : goals_->state().goals) {
        if (goal.id == goal_.id) {
            return goal;
        }
    }
    return goal_;
}

GoalTimeline* GoalDetailDialog::timeline() const { return findChild<GoalTimeline*>(); }

// Replaces the whole body instead of updating single widgets. The order of the addWidget calls is
// the order on screen, from the information panel down to the milestones.
void GoalDetailDialog::rebuild() {
    const Goal goal = currentGoal();
    const AppLocalizations texts = AppLocalizations::of(this);
    // takeAt hands over only the layout item, so item and widget are released separately.
    // deleteLater leaves the old widget a child of the body until the event loop gets to it;
    // hiding it keeps it from showing meanwhile.
    while (QLayoutItem* item = body_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* info = new QWidget;
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(10);
    auto* name = new PlainTextLabel(goal.name);
    name->setObjectName(QStringLiteral("goal-detail-name"));
    name->setWordWrap(true);
    setAppTextStyle(name, AppTextStyle::titleMedium, {.weight = 600});
    infoColumn->addWidget(name);
    // A missing and an empty description are treated alike, and the dividing line is left out with
    // them.
    if (goal.description && !goal.description->isEmpty()) {
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        rule->setFixedHeight(1);
        rule->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }")
                                .arg(appThemeNeutralBorderColor(this).name(QColor::HexArgb)));
        infoColumn->addWidget(rule);
        auto* description = new PlainTextLabel(*goal.description);
        description->setObjectName(QStringLiteral("goal-detail-description"));
        description->setWordWrap(true);
        setAppLabelColor(description, appThemeSecondaryTextColor(this));
        infoColumn->addWidget(description);
    }
    auto* panel = new AppAdaptiveContentPanel(info, {});
    panel->setObjectName(QStringLiteral("goal-detail-information-panel"));
    body_->addWidget(panel);

    const QList<GoalSeedName> seeds = goalSeedNames(texts, goal, customSeeds_->state().seeds);
    if (!seeds.isEmpty()) {
        auto* chips = new QWidget;
        chips->setObjectName(QStringLiteral("goal-detail-seeds"));
        auto* flow = new AppWrapLayout(6, 6, chips, AppWrapLayout::Lines::start, AppWrapLayout::Hint::widestItem);
        for (const GoalSeedName& seed : seeds) {
            flow->addWidget(
                new AppAssociationChip(seed.name, seed.custom ? AppColorSwatch::blue() : AppColorSwatch::green()));
        }
        body_->addWidget(chips);
    }
    if (goal.deadline) {
        body_->addWidget(new GoalTimeline(goal, clock_));
    } else {
        auto* none = new QLabel(goalNoDeadlineText(texts));
        none->setObjectName(QStringLiteral("goal-detail-no-deadline"));
        setAppLabelColor(none, appThemeSecondaryTextColor(this));
        body_->addWidget(none);
    }
    if (!goal.milestones.isEmpty()) {
        body_->addWidget(goalDetailMilestoneRecords(this, goal));
    }
    // Tested on the current goal, so the button goes away when the goal is completed or deleted
    // while the dialog is open.
    milestone_->setVisible(!goal.deleted && goal.status == GoalStatus::inProgress);
    // Comes last because it measures the layout just filled; an added milestone can thus raise the
    // body's height up to the limit.
    fitGoalDialogBody(body_->parentWidget(), goalDialogBodyWidth(this, 560), goalDialogBodyMaxHeight(this));
}

// The click handler drops the returned task; QCoro starts a task at once and lets it run on
// without its handle. The goal is read at the click, so the milestone dialog starts from the
// latest state. Nothing after the co_await touches this dialog, which may be gone by then; code
// added there must respect that.
QCoro::Task<> GoalDetailDialog::showAddMilestoneDialog() {
    ProviderContainer* container = &container_;
    const Goal goal = currentGoal();
    QWidget* context = this;
    GoalClock clock = clock_;
    auto showing = showAppAnchoredDialog(this, [container, goal, context, clock] {
        return new MilestoneManagementDialog(*container, goal, context, clock);
    });
    co_await std::move(showing);
}

}  // namespace verdane
