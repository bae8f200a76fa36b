/*
 * Builds the dialog's widgets before the dialog object exists, because the base class takes them
 * as constructor parameters; the private constructor then keeps the pointers, wires the buttons
 * and fills the list. Two lists run side by side: saved_ holds the order that is sent to the
 * controller, while milestones_ holds the displayed order that row indices refer to. Adding and
 * deleting are coroutines that send a complete new list and change both members only once the
 * controller reports success. The dialog can be closed during any wait, so both check a guard
 * after each co_await before they touch a member again.
 */
#include "features/goals/presentation/widgets/milestone_management_dialog.h"

#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/platform/local_time.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/widgets/goal_busy_indicator.h"
#include "features/goals/presentation/widgets/goal_dialog_sizing.h"
#include "features/goals/presentation/widgets/goal_failure_text.h"
#include "features/goals/presentation/widgets/goal_timeline.h"
#include "features/goals/presentation/widgets/goal_view_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace verdane {

// Carries the widgets from makeParts to paramsOf and to the private constructor. makeParts fills
// it by position, so the member order here and its return statement must change together.
struct MilestoneManagementDialog::Parts {
    QWidget* title;
    QWidget* body;
    QVBoxLayout* list;
    QPlainTextEdit* content;
    QToolButton* add;
    QWidget* spinner;
    QPushButton* close;
};

namespace {

// The error text is appended to every language variant before one is picked, so callers pass text
// that is already localized.
QString milestoneFailureText(const QWidget* context, bool adding, const QString& error) {
    return AppLocalizations::of(context).pick(
        (adding ? QStringLiteral("添加失败: ") : QStringLiteral("删除失败: ")) + error,
        (adding ? QStringLiteral("新增失敗: ") : QStringLiteral("刪除失敗: ")) + error,
        (adding ? QStringLiteral("Failed to add: ") : QStringLiteral("Failed to delete: ")) + error);
}

}  // namespace

// The conversion to local time comes before the date is cut off: 20:00 UTC in a UTC+8 zone is
// already the next day. Only the day is kept, so milestones added on the same day carry equal
// dates.
QString MilestoneManagementDialog::milestoneDate(const QDateTime& now) {
    return localTime::toLocal(now).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Works on its own copy, so the caller's list keeps its order; the constructor relies on this to
// fill saved_ from the same source. Milestones whose dates parse to the same time are not
// reordered among themselves, as the sort is stable.
QList<MilestoneItem> MilestoneManagementDialog::sortedNewestFirst(QList<MilestoneItem> milestones) {
    std::stable_sort(milestones.begin(), milestones.end(), [](const MilestoneItem& a, const MilestoneItem& b) {
        const auto at = goalMilestoneTime(a.date);
        const auto bt = goalMilestoneTime(b.date);
        if (!at || !bt) {
            return false;
        }
        return *at > *bt;
    });
    return milestones;
}

// Runs before there is a dialog, so theme, language and sizes come from `context` and no signal
// can be connected to the dialog yet. The title, body and close button are created without a
// parent and handed on through Parts; the other widgets sit inside the title or the body.
MilestoneManagementDialog::Parts MilestoneManagementDialog::makeParts(QWidget* context, const Goal& goal) {
    const AppLocalizations texts = AppLocalizations::of(context);
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(verdaneGlyphIcon(goalView::flagGlyph, goalView::purple, 22).pixmap(22, 22));
    titleRow->addWidget(icon);
    auto* titleText = new QLabel(appInlineText(context, "里程碑管理", "里程碑管理", "Milestone Management"));
    setAppTextStyle(titleText, AppTextStyle::headlineSmall, {.weight = 600});
    titleRow->addWidget(titleText, 1);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("milestone-management-body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* goalLabel = new QLabel(texts.pick(QStringLiteral("目标：") + goal.name, QStringLiteral("目標：") + goal.name,
                                            QStringLiteral("Goal: ") + goal.name));
    goalLabel->setWordWrap(true);
    setAppTextStyle(goalLabel, AppTextStyle::titleSmall, {.weight = 600});
    column->addWidget(goalLabel);
    auto* listBox = new QWidget;
    auto* list = new QVBoxLayout(listBox);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    column->addWidget(listBox);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);

    auto* content = new QPlainTextEdit;
    content->setObjectName(QStringLiteral("milestone-content"));
    // Tab moves on to the next control instead of typing a tab character into the text.
    content->setTabChangesFocus(true);
    // Fixed at two text lines plus 24 pixels, so a line spacing of 16 gives 56; longer input
    // scrolls inside the field.
    content->setFixedHeight(QFontMetrics(content->font()).lineSpacing() * 2 + 24);
    AppInputDecoration decoration;
    decoration.labelText = appInlineText(context, "新增里程碑", "新增里程碑", "Add Milestone");
    decoration.hintText =
        appInlineText(context, "请输入里程碑事项内容", "請輸入里程碑事項內容", "Enter milestone content");
    auto* decorator = new AppInputDecorator(content, appAdaptiveInputDecoration(context, decoration));
    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("milestone-add"));
    add->setIcon(verdaneGlyphIcon(goalView::addCircleGlyph, appThemeAccentColor(context), 26));
    add->setIconSize(QSize(26, 26));
    add->setAutoRaise(true);
    add->setToolTip(decoration.labelText.value_or(QString()));
    // The button shows only an icon, so the tooltip text also serves as its name for screen
    // readers.
    add->setAccessibleName(add->toolTip());
    auto* spinner = new GoalBusyIndicator(24);
    // Shares the row with the add button and starts hidden; syncSaving shows one or the other.
    spinner->hide();
    auto* field = new QWidget;
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(6);
    fieldRow->addWidget(decorator, 1);
    fieldRow->addWidget(add, 0, Qt::AlignVCenter);
    fieldRow->addWidget(spinner, 0, Qt::AlignVCenter);
    column->addWidget(new AppAdaptiveFieldLabel(*decoration.labelText, field));

    auto* close = new QPushButton(appInlineText(context, "关闭", "關閉", "Close"));
    close->setObjectName(QStringLiteral("milestone-close"));
    return {title, body, list, content, add, spinner, close};
}

// The width of 560 is used again where rebuildList fits the body, so the two must stay equal.
AppAdaptiveAlertDialogParams MilestoneManagementDialog::paramsOf(const Parts& parts) {
    AppAdaptiveAlertDialogParams params;
    params.title = AppDialogTitle(parts.title);
    params.content = parts.body;
    params.actions = {parts.close};
    params.maxWidth = 560;
    params.scrollable = true;
    return params;
}

// `goal` is copied here and not moved, because makeParts reads it in the same argument list and
// the order in which arguments are evaluated is not fixed. `clock` can be moved, since makeParts
// does not use it.
MilestoneManagementDialog::MilestoneManagementDialog(ProviderContainer& container, Goal goal, QWidget* context,
                                                     GoalClock clock)
    : MilestoneManagementDialog(container, goal, context, std::move(clock), makeParts(context, goal)) {}

// Members are initialized in the order of their declaration, so goal_ is filled before milestones_
// and saved_ read from it. They must read goal_ and not the parameter `goal`, which has been moved
// from by then.
MilestoneManagementDialog::MilestoneManagementDialog(ProviderContainer& container, Goal goal, QWidget* context,
                                                     GoalClock clock, Parts parts)
    : AppAdaptiveAlertDialog(paramsOf(parts), context),
      controller_(container.read(goalControllerProvider)),
      goal_(std::move(goal)),
      clock_(std::move(clock)),
      milestones_(sortedNewestFirst(goal_.milestones)),
      saved_(goal_.milestones),
      list_(parts.list),
      content_(parts.content),
      add_(parts.add),
      spinner_(parts.spinner) {
    setObjectName(QStringLiteral("milestone-management-dialog"));
    if (context && context->window()) {
        // Limits the body to 60% of the window height, but not below 240: a window 900 high gives
        // 540, one 300 high gives 240 instead of 180.
        parts.body->setMaximumHeight(std::max(240, int(context->window()->height() * 0.6)));
    }
    connect(parts.close, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    // The returned task is dropped on purpose of the signal handler: a QCoro task starts at once
    // and runs on without being held.
    connect(add_, &QToolButton::clicked, this, [this] { addNewMilestone(); });
    // Must be set before rebuildList, which passes body_ on to be fitted.
    body_ = parts.body;
    rebuildList();
}

// Throws away all rows and builds them anew from milestones_. Object names and delete handlers
// carry the row index, so this has to run after each change to milestones_, or a button would
// point at the wrong entry.
void MilestoneManagementDialog::rebuildList() {
    // takeAt hands the layout item to the caller, hence the delete below. The widget itself is
    // hidden at once but destroyed later from the event loop, so that a row still handling an
    // event is not pulled away.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (milestones_.isEmpty()) {
        auto* none = new QLabel(appInlineText(this, "暂无里程碑", "暫無里程碑", "No milestones yet"));
        none->setObjectName(QStringLiteral("milestone-empty"));
        setAppLabelColor(none, appThemeSecondaryTextColor(this));
        list_->addWidget(none);
        // The empty list is fitted too, since the body's content changes when the last row goes.
        fitGoalDialogBody(body_, goalDialogBodyWidth(this, 560), goalDialogBodyMaxHeight(this));
        return;
    }
    for (int index = 0; index < milestones_.size(); ++index) {
        const MilestoneItem& milestone = milestones_[index];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("milestone-row-") + QString::number(index));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* dot = new QLabel;
        dot->setFixedSize(8, 8);
        // A radius of 4 on a square of 8 makes the dot round.
        dot->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 4px; }").arg(goalView::purple.name()));
        line->addWidget(dot, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* content = new PlainTextLabel(milestone.content);
        content->setWordWrap(true);
        auto* date = new PlainTextLabel(milestone.date);
        setAppTextStyle(date, AppTextStyle::bodySmall);
        setAppLabelColor(date, appThemeSecondaryTextColor(this));
        texts->addWidget(content);
        texts->addWidget(date);
        line->addLayout(texts, 1);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("milestone-delete-") + QString::number(index));
        remove->setIcon(verdaneGlyphIcon(goalView::closeGlyph, goalView::red, 20));
        remove->setAutoRaise(true);
        remove->setAccessibleName(appInlineText(this, "删除", "刪除", "Delete"));
        // The index is captured by value and stays valid only until the next rebuild.
        connect(remove, &QToolButton::clicked, this, [this, index] { deleteMilestone(index); });
        line->addWidget(remove, 0, Qt::AlignTop);
        list_->addWidget(row);
    }
    fitGoalDialogBody(body_, goalDialogBodyWidth(this, 560), goalDialogBodyMaxHeight(this));
}

// Nothing watches saving_, so this must be called after each assignment to it. The spinner takes
// the add button's place while a save runs.
void MilestoneManagementDialog::syncSaving() {
    add_->setVisible(!saving_);
    add_->setEnabled(!saving_);
    spinner_->setVisible(saving_);
}

// Sends saved_ plus the new entry and waits for the result. The entered text and both lists stay
// as they are until the save has succeeded, so a failed add can simply be tried again.
QCoro::Task<> MilestoneManagementDialog::addNewMilestone() {
    // A second call during a save would build its list from a saved_ that lacks the entry still on
    // its way.
    if (saving_) {
        co_return;
    }
    // Input of nothing but whitespace counts as empty; line breaks inside the text are kept.
    const QString text = content_->toPlainText().trimmed();
    if (text.isEmpty()) {
        RefreshSnackBar::show(
            this, appInlineText(this, "请输入里程碑事项内容", "請輸入里程碑事項內容", "Enter milestone content"),
            RefreshSnackBarOptions{.backgroundColor = goalView::orange});
        co_return;
    }
    saving_ = true;
    syncSaving();
    const MilestoneItem milestone{milestoneDate(goalClockNow(clock_)), text};
    // Starts from saved_ and not from milestones_, because the latter is sorted for display and
    // would change the stored order.
    QList<MilestoneItem> next = saved_;
    next.append(milestone);
    UpdateGoalRequest request;
    request.id = goal_.id;
    request.milestones = next;
    // Taken before the wait, as `this` may be gone when the coroutine resumes.
    const auto self = guardOf(this);
    // This copy lives in the coroutine frame and keeps the controller alive even if the dialog,
    // with its own controller_, is destroyed during the save.
    std::shared_ptr<GoalController> controller = controller_;
    std::optional<QString> error;
    std::exception_ptr thrown;
    bool saved = false;
    try {
        auto saving = controller->updateGoal(request);
        saved = co_await std::move(saving);
    } catch (...) {
        // Only stored here: turning it into text needs `this`, which may be used only after the
        // guard check below.
        thrown = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (thrown) {
        error = goalErrorText(AppLocalizations::of(this), thrown);
    }
    // Reset before the outcome is examined, so success and failure both bring the add button back.
    saving_ = false;
    syncSaving();
    if (saved) {
        saved_ = next;
        // The new entry carries today's date, so it goes to the top without sorting again, while
        // saved_ has it at the end.
        milestones_.prepend(milestone);
        content_->clear();
        rebuildList();
        RefreshSnackBar::show(
            this, appInlineText(this, "里程碑添加成功", "里程碑新增成功", "Milestone added successfully"),
            RefreshSnackBarOptions{.duration = std::chrono::seconds(1), .backgroundColor = goalView::green});
        co_return;
    }
    // An exception's text comes first, then the controller's recorded failure, and last the text
    // made from an empty error.
    if (!error) {
        const auto& failure = controller->state().failure;
        error = failure ? goalErrorText(AppLocalizations::of(this), *failure)
                        : goalErrorText(AppLocalizations::of(this), QString());
    }
    RefreshSnackBar::show(this, milestoneFailureText(this, true, *error),
                          RefreshSnackBarOptions{.backgroundColor = goalView::red});
}

// Asks for confirmation, then sends saved_ without the chosen milestone. `index` counts displayed
// rows; one outside the list is ignored.
QCoro::Task<> MilestoneManagementDialog::deleteMilestone(int index) {
    if (index < 0 || index >= milestones_.size()) {
        co_return;
    }
    // A copy and not a reference, because milestones_ may change during the two waits that follow.
    const MilestoneItem chosen = milestones_[index];
    const auto self = guardOf(this);
    QWidget* context = this;
    auto asking = showAppAnchoredDialog(this, [context, chosen]() -> QWidget* {
        const AppLocalizations texts = AppLocalizations::of(context);
        auto* text = new QLabel(texts.pick(QStringLiteral("确定要删除这个里程碑吗？"),
                                           QStringLiteral("確定要刪除這個里程碑嗎？"),
                                           QStringLiteral("Delete this milestone?")) +
                                QStringLiteral("\n\n") + chosen.content);
        text->setWordWrap(true);
        auto* cancel = new QPushButton(appInlineText(context, "取消", "取消", "Cancel"));
        cancel->setObjectName(QStringLiteral("milestone-delete-cancel"));
        cancel->setFlat(true);
        auto* confirm = new QPushButton(appInlineText(context, "删除", "刪除", "Delete"));
        confirm->setObjectName(QStringLiteral("milestone-delete-confirm"));
        confirm->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(goalView::red.name()));
        confirm->setFlat(true);
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(appInlineText(context, "确认删除", "確認刪除", "Confirm Delete"));
        params.content = text;
        params.actions = {cancel, confirm};
        params.maxWidth = 560;
        auto* dialog = new AppAdaptiveAlertDialog(params, context);
        // Cancel dismisses without a result and the confirm button closes with true, which is the
        // one answer accepted after the wait.
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // The order matters: the guard comes first, and the answer is read only when there is one.
    if (!self || !answer || !answer->toBool()) {
        co_return;
    }
    saving_ = true;
    syncSaving();
    QList<MilestoneItem> next;
    // Rows are in display order and saved_ is not, so the index cannot be used here; date and
    // content identify the entry.
    for (const MilestoneItem& milestone : saved_) {
        if (!(milestone.date == chosen.date && milestone.content == chosen.content)) {
            next.append(milestone);
        }
    }
    UpdateGoalRequest request;
    request.id = goal_.id;
    request.milestones = next;
    std::shared_ptr<GoalController> controller = controller_;
    std::optional<QString> error;
    bool saved = false;
    try {
        auto saving = controller->updateGoal(request);
        saved = co_await std::move(saving);
    } catch (const std::exception& raised) {
        // Stored as plain text, which needs no widget and can therefore happen before the guard
        // check.
        error = QString::fromUtf8(raised.what());
    }
    if (!self) {
        co_return;
    }
    saving_ = false;
    syncSaving();
    if (saved) {
        saved_ = next;
        // The row may have moved while the confirmation was open; remove the chosen one.
        const qsizetype at = milestones_.indexOf(chosen) == index ? index : milestones_.indexOf(chosen);
        // If an earlier add finishes while the question is open, its entry goes on top and the
        // chosen row moves from 1 to 2. The position is -1 when the entry is no longer listed, and
        // then there is nothing to remove.
        if (at >= 0) {
            milestones_.removeAt(at);
        }
        rebuildList();
        RefreshSnackBar::show(
            this, appInlineText(this, "里程碑删除成功", "里程碑刪除成功", "Milestone deleted successfully"),
            RefreshSnackBarOptions{.duration = std::chrono::seconds(1), .backgroundColor = goalView::green});
        co_return;
    }
    // The controller's recorded failure is preferred here; the exception text serves only when
    // there is none.
    const auto& failure = controller->state().failure;
    const QString shown = failure ? goalErrorText(AppLocalizations::of(this), *failure)
                                  : goalErrorText(AppLocalizations::of(this), error.value_or(QString()));
    RefreshSnackBar::show(this, milestoneFailureText(this, false, shown),
                          RefreshSnackBarOptions{.backgroundColor = goalView::red});
}

}  // namespace verdane
