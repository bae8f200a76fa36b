/*
 * Shows the goals list with its filter chips, add button and dialogs, drawn from the controller's
 * state. A state change runs render, which picks the placeholder or the list and hands over the
 * entries, and then reportMessages, which shows a failure or success and clears it. The cards'
 * actions return to the page's coroutines; those that change a goal's status or delete it ask
 * first, then call the controller, and the outcome comes back as a new state. The add button and
 * the scroll position wait for the first show.
 */
#include "features/goals/presentation/pages/goals_page.h"

#include "core/di/provider.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/utils/page_scroll_memory.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/feedback/app_form_submission.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/auth/application/auth_providers.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/pages/goal_list_items.h"
#include "features/goals/presentation/widgets/add_goal_dialog.h"
#include "features/goals/presentation/widgets/edit_goal_dialog.h"
#include "features/goals/presentation/widgets/goal_card.h"
#include "features/goals/presentation/widgets/goal_detail_dialog.h"
#include "features/goals/presentation/widgets/goal_failure_text.h"
#include "features/goals/presentation/widgets/goal_filter_chips.h"
#include "features/goals/presentation/widgets/goal_view_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QListView>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <any>

namespace verdane {
namespace {

// Caps both the two-column rows and the chip row, in goalsPageCentred and placeChips.
constexpr int goalsPageMaxWidth = 1180;

// Centres `child` within the page's maximum width.
QWidget* goalsPageCentred(QWidget* child, bool expanded) {
    if (!expanded) {
        return child;
    }
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    child->setMaximumWidth(goalsPageMaxWidth);
    // With 100 parts against 1 on either side the child takes nearly the whole width, about 1000
    // of 1020 pixels; once it reaches its maximum, the two stretches share the rest equally.
    row->addWidget(child, 100);
    row->addStretch(1);
    return holder;
}

// The wording of one question. The color fills the confirm button: green to complete, blue to
// restore, red for both kinds of delete.
struct GoalConfirmation {
    QString title, text, confirm;
    QColor color;
};

// Asks before a goal action; true only for the coloured confirm button.
QCoro::Task<bool> goalsPageConfirm(QWidget* context, GoalConfirmation ask, QString name) {
    // The maker holds its own copies of the wording and the name, so it does not depend on this
    // coroutine's parameters when it runs.
    auto asking = showAppAnchoredDialog(context, [context, ask, name]() -> QWidget* {
        auto* text = new PlainTextLabel(ask.text + QStringLiteral("\n\n") + name);
        text->setObjectName(QStringLiteral("goal-confirm-text"));
        text->setWordWrap(true);
        auto* cancel = new QPushButton(appInlineText(context, "取消", "取消", "Cancel"));
        cancel->setObjectName(QStringLiteral("goal-confirm-cancel"));
        cancel->setFlat(true);
        auto* confirm = new QPushButton(ask.confirm);
        confirm->setObjectName(QStringLiteral("goal-confirm-ok"));
        // Both buttons take the same box, so that they stand on one line at one height.
        const QString box = QStringLiteral("border: none; border-radius: 14px; padding: 8px 18px; min-height: 20px;");
        cancel->setStyleSheet(QStringLiteral("QPushButton { background: transparent; %1 }").arg(box));
        // QColor::name() gives the "#rrggbb" form that the style sheet reads; an alpha value would
        // be lost.
        confirm->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; %2 }").arg(ask.color.name(), box));
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(ask.title);
        params.content = text;
        params.actions = {cancel, confirm};
        params.maxWidth = 560;
        auto* dialog = new AppAdaptiveAlertDialog(params, context);
        dialog->setObjectName(QStringLiteral("goal-confirm-dialog"));
        // The dialog is the context object of both connections, so they end with it. Cancel
        // dismisses without a value, while confirm closes with true, which is the answer read
        // below.
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // A dialog that ends without an answer counts as a no.
    co_return answer && answer->toBool();
}

}  // namespace

// Cards, dialogs and later reads go on using the container, so it must outlive the page. The
// scroll memory is shared so that a restore still waiting can hold it after the page has gone.
GoalsPage::GoalsPage(ProviderContainer& container, QWidget* parent, GoalClock clock)
    : QWidget(parent),
      container_(container),
      controller_(container.read(goalControllerProvider)),
      scrollPositions_(std::make_shared<PageScrollMemory>(container, QStringLiteral("goals"))),
      clock_(std::move(clock)) {
    setObjectName(QStringLiteral("goals-page"));
    stack_ = new QStackedLayout(this);
    stack_->setStackingMode(QStackedLayout::StackOne);
    placeholder_ = new QWidget;
    auto* placeholderColumn = new QVBoxLayout(placeholder_);
    placeholderColumn->addStretch(1);
    placeholderColumn->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
    placeholderColumn->addStretch(1);
    stack_->addWidget(placeholder_);

    // The one header slot asked for here is filled with the chips through headers[0] below, so
    // headerCount and that index belong together. The page owns building the entries: the list
    // calls back into buildItem for their widgets.
    const PagedListParts parts = assemblePagedList<GoalListItem>(
        {.objectName = QStringLiteral("goals-list"),
         .headerCount = 1,
         .build = [this](const GoalListItem& item, QWidget*) { return buildItem(item); }},
        this);
    list_ = parts.view;
    model_ = parts.model;
    items_ = parts.items;
    footer_ = parts.footer;

    chips_ = new GoalFilterChips(container);
    chipsBox_ = new QWidget;
    auto* chipsColumn = new QVBoxLayout(chipsBox_);
    chipsColumn->setContentsMargins(0, 0, 0, 0);
    chipsColumn->setSpacing(0);
    chipsColumn->addWidget(chips_);
    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("goals-divider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    chipsColumn->addWidget(divider);
    parts.headers[0]->setContent(chipsBox_);
    footer_->setObjectName(QStringLiteral("goals-footer"));
    stack_->addWidget(list_);
    // The callback captures the controller and not the page, as the retry button's does, so it
    // reads no member of the page.
    new AppPullToRefresh(list_, [controller = controller_] { return controller->refreshGoals(true); });

    // Connected after the widgets are made, because render reaches into the stack, the list, the
    // chips' box and the footer. The list is drawn before its message appears.
    controller_->listen(this, [this](const GoalState& state) {
        render();
        reportMessages(state);
    });
    // The state already held when the page is made is drawn and reported here, without waiting for
    // a change.
    render();
    reportMessages(controller_->state());
}

// Saved in the destructor's body, while the list still exists: QWidget deletes the child widgets
// after it.
GoalsPage::~GoalsPage() { saveScrollPosition(); }

QListView* GoalsPage::list() const { return list_; }

// The refresh message names no goal and is answered first; the other codes share one pattern
// around the goal's name. An unknown code comes back unchanged, and a missing "name" leaves the
// quotes empty.
QString GoalsPage::resolveSuccessMessage(const AppLocalizations& texts, const QString& code,
                                         const QMap<QString, QString>& params) {
    if (code == u"goals_refresh_success") {
        return texts.pick(QStringLiteral("刷新成功"), QStringLiteral("重新整理成功"),
                          QStringLiteral("Refresh successful"));
    }
    struct Phrase {
        const char* code;
        const char* simplified;
        const char* traditional;
        const char* english;
    };
    static const Phrase phrases[] = {
        {"goals_create_success", "创建成功", "建立成功", "created successfully"},
        {"goals_update_success", "更新成功", "更新成功", "updated successfully"},
        {"goals_complete_success", "已完成", "已完成", "completed"},
        {"goals_delete_success", "已删除", "已刪除", "deleted"},
        {"goals_restore_success", "已恢复", "已恢復", "restored"},
        {"goals_permanent_delete_success", "已彻底删除", "已徹底刪除", "permanently deleted"},
    };
    const QString name = params.value(QStringLiteral("name"));
    for (const Phrase& phrase : phrases) {
        if (code == QLatin1String(phrase.code)) {
            // The code "goals_delete_success" with the name Walk gives: Goal "Walk" deleted. The
            // English pattern ends in a space and the Chinese ones do not, so the phrases in the
            // table carry none of their own.
            return texts.pick(QStringLiteral("目标\"%1\"").arg(name) + QString::fromUtf8(phrase.simplified),
                              QStringLiteral("目標「%1」").arg(name) + QString::fromUtf8(phrase.traditional),
                              QStringLiteral("Goal \"%1\" ").arg(name) + QString::fromUtf8(phrase.english));
        }
    }
    return code;
}

// The default case serves the seed filters together. A further filter by status would need its own
// case, or it would get the text about seeds.
QString GoalsPage::emptyStateTitle(const AppLocalizations& texts, GoalFilter filter) {
    switch (filter) {
        case GoalFilter::all:
            return texts.pick(QStringLiteral("暂无目标"), QStringLiteral("暫無目標"), QStringLiteral("No goals yet"));
        case GoalFilter::completed:
            return texts.pick(QStringLiteral("暂无已完成的目标"), QStringLiteral("暫無已完成的目標"),
                              QStringLiteral("No completed goals yet"));
        case GoalFilter::deleted:
            return texts.pick(QStringLiteral("暂无已删除的目标"), QStringLiteral("暫無已刪除的目標"),
                              QStringLiteral("No deleted goals yet"));
        default:
            return texts.pick(QStringLiteral("该种子下暂无目标"), QStringLiteral("該種子下暫無目標"),
                              QStringLiteral("No goals in this seed yet"));
    }
}

// Both tests must hold: in the expanded landscape layout a page 899 pixels wide still has one
// column. The width is the page's own, not the window's.
bool GoalsPage::wantsTwoColumns() const { return AppAdaptiveLayout::isExpandedLandscape(this) && width() >= 900; }

// Called on every show, but makes the button once. Until the first show add_ is empty, which is
// why render and placeAddButton test it.
void GoalsPage::ensureAddButton() {
    if (add_) {
        return;
    }
    // Made once the page stands in its window, so that it takes the window's theme.
    add_ = new AppAdaptiveFloatingActionButton(
        VerdaneIcon{goalView::addGlyph}, [this] { showAddGoalDialog(); },
        appInlineText(this, "新增目标", "新增目標", "Add Goal"), QStringLiteral("goals-add"), this);
    add_->setObjectName(QStringLiteral("goals-add"));
    // Lets eventFilter see the button's size changes and put it back in its corner.
    add_->installEventFilter(this);
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    add_->show();
}

bool GoalsPage::event(QEvent* event) {
    const bool result = QWidget::event(event);
    // Built before the router places it: the cards are made again in the language they end up in.
    if ((event->type() == QEvent::ParentChange || event->type() == QEvent::LocaleChange) && list_ && !rebuildQueued_) {
        // The flag folds several parent and locale changes into one rebuild, and the zero timer
        // runs it after the events at hand. As the timer's context object is the page, the call is
        // dropped if the page goes first.
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            rebuildQueued_ = false;
            rebuildAll();
        });
    }
    return result;
}

// Emptying the model first makes render build all entries anew. Otherwise entries with unchanged
// goals would keep their widgets, and with them the texts of the former language.
void GoalsPage::rebuildAll() {
    model_->truncate(0);
    render();
}

// Brings the whole page in line with the controller's state and may be called at any time after
// construction. The placeholder path returns early and leaves the list's entries as they were.
void GoalsPage::render() {
    const GoalState& state = controller_->state();
    const bool statusFilter =
        state.currentFilter == GoalFilter::completed || state.currentFilter == GoalFilter::deleted;
    if (add_) {
        add_->setVisible(!statusFilter);
    }
    // The placeholder stands in while there is nothing to show; a load that runs over visible
    // goals leaves them on screen.
    if (state.isLoading && state.filteredGoals.isEmpty()) {
        stack_->setCurrentWidget(placeholder_);
        placeAddButton();
        return;
    }
    stack_->setCurrentWidget(list_);
    placeChips();
    // Remembers the layout in use so that resizeEvent can tell when it flips. An empty list counts
    // as one column, since it has no rows to pair.
    twoColumns_ = !state.filteredGoals.isEmpty() && wantsTwoColumns();
    showPagedListRows(model_, items_, pagedListEntries(goalListItems(goalListInputs(state, twoColumns_))));
    renderFooter(state);
    // Placed last, because the stack may have brought another page to the front and the button
    // must lie above it.
    placeAddButton();
}

// Leaves room below the last goal. The empty and error entries get no spacer, as they already take
// a share of the window's height.
void GoalsPage::renderFooter(const GoalState& state) {
    if (state.filteredGoals.isEmpty()) {
        footer_->setContent(nullptr);
        return;
    }
    const int windowHeight = window() ? window()->height() : height();
    // In a window 900 pixels high, two goals get a gap of 360 and three goals get 80.
    const int gap = state.filteredGoals.size() <= 2 ? int(windowHeight * 0.4) : 80;
    // The same gap keeps its spacer. The content is tested too, because an empty list removes the
    // spacer while bottomGap_ keeps its old number.
    if (gap == bottomGap_ && footer_->content()) {
        return;
    }
    bottomGap_ = gap;
    auto* spacer = new QWidget;
    spacer->setObjectName(QStringLiteral("goals-bottom-spacer"));
    spacer->setFixedHeight(bottomGap_);
    footer_->setContent(spacer);
}

// Makes the widget for one entry. A goal entry holds at least one goal, as goalListItems builds
// it, so first() is valid past the test for the empty and error kinds.
QWidget* GoalsPage::buildItem(const GoalListItem& item) {
    if (item.kind == GoalListItem::Kind::empty || item.kind == GoalListItem::Kind::error) {
        return buildEmptyOrError(item);
    }
    // Built inside the list, so the cards take the page's language as they are made.
    auto* cell = new QWidget(list_->viewport());
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(0);
    if (item.kind == GoalListItem::Kind::goal) {
        column->addWidget(buildGoalCard(item.goals.first(), cell));
        return cell;
    }
    auto* row = new QWidget(cell);
    row->setObjectName(QStringLiteral("goals-row"));
    auto* equal = new AppEqualHeightRow(16, row);
    equal->addWidget(buildGoalCard(item.goals.first(), row));
    // An odd last goal gets an empty partner, so its card keeps half the row instead of stretching
    // across it.
    equal->addWidget(item.goals.size() > 1 ? buildGoalCard(item.goals[1], row) : new QWidget(row));
    // Rows of this kind arise only when wantsTwoColumns holds, which includes the expanded layout,
    // so the centring is passed as true.
    column->addWidget(goalsPageCentred(row, true));
    return cell;
}

QWidget* GoalsPage::buildEmptyOrError(const GoalListItem& item) {
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* block = new QWidget(list_->viewport());
    const int windowHeight = window() ? window()->height() : height();
    // The block takes at least 60 percent of the window's height, 540 of 900 pixels, and the
    // stretches above and below centre its content in that space.
    block->setMinimumHeight(int(windowHeight * 0.6));
    auto* column = new QVBoxLayout(block);
    column->addStretch(1);
    auto* icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel;
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    setAppTextStyle(title, AppTextStyle::titleMedium, {.weight = 600});
    // Wrapped texts take the column's width (they centre their lines
    // themselves); aligned in the layout they keep a guessed width and the
    // height of one line.
    column->addWidget(title);
    const QColor muted = appThemeSecondaryTextColor(this);
    if (item.kind == GoalListItem::Kind::error) {
        block->setObjectName(QStringLiteral("goals-error"));
        icon->setPixmap(verdaneGlyphIcon(goalView::cloudOffGlyph, muted, 56).pixmap(56, 56));
        title->setText(v149Text(texts, QStringLiteral("goalLoadFailed")));
        auto* retry = new QPushButton(verdaneGlyphIcon(goalView::refreshGlyph, appThemeAccentColor(this), 18),
                                      texts.text(u"ui_text_942087cc2d"));
        retry->setObjectName(QStringLiteral("goals-retry"));
        // The refreshing flag is part of the entry and of its sameAs comparison, so a refresh that
        // starts or ends makes this entry differ and the button can follow.
        retry->setEnabled(!item.refreshing);
        connect(retry, &QPushButton::clicked, this, [controller = controller_] { controller->refreshGoals(true); });
        column->addSpacing(8);
        column->addWidget(retry, 0, Qt::AlignHCenter);
    } else {
        block->setObjectName(QStringLiteral("goals-empty"));
        icon->setPixmap(verdaneGlyphIcon(goalView::flagGlyph, muted, 56).pixmap(56, 56));
        title->setText(emptyStateTitle(texts, item.filter));
        // The hint points to the add button, which render hides under these two filters.
        if (item.filter != GoalFilter::completed && item.filter != GoalFilter::deleted) {
            auto* hint = new QLabel(texts.pick(QStringLiteral("点击右下角\"+\"按钮创建新目标"),
                                               QStringLiteral("點擊右下角「+」按鈕建立新目標"),
                                               QStringLiteral("Tap the \"+\" button below to create a new goal")));
            hint->setObjectName(QStringLiteral("goals-empty-hint"));
            hint->setAlignment(Qt::AlignCenter);
            hint->setWordWrap(true);
            setAppLabelColor(hint, muted);
            column->addWidget(hint);
        }
    }
    column->addStretch(1);
    return block;
}

// Each action holds its own copy of the goal as it was when the card was made. Restoring passes
// just the id, and restoreGoal looks the name up again.
QWidget* GoalsPage::buildGoalCard(const Goal& goal, QWidget* parent) {
    GoalCardActions actions;
    actions.onTap = [this, goal] { showGoalDetail(goal); };
    actions.onEdit = [this, goal] { showEditGoalDialog(goal); };
    actions.onComplete = [this, goal] { completeGoal(goal.id, goal.name); };
    actions.onDelete = [this, goal] { deleteGoal(goal.id, goal.name); };
    actions.onRestore = [this, goal] { restoreGoal(goal.id); };
    actions.onPermanentDelete = [this, goal] { permanentlyDeleteGoal(goal.id, goal.name); };
    return new GoalCard(container_, goal, std::move(actions), clock_, parent);
}

void GoalsPage::reportMessages(const GoalState& state) {
    // Clearing a message publishes a new state, which comes back here: the
    // messages of one state are decided before either is cleared.
    if (reporting_) {
        return;
    }
    // Without a known sign-in the messages are neither shown nor cleared, so they stay in the
    // state for a later call.
    const auto signedIn = container_.read(isLoggedInProvider);
    if (!signedIn || !*signedIn) {
        return;
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    // Copies, since the state is a reference into the controller and clearError may change it
    // before the success code is tested again below.
    const std::optional<Failure> failure = state.failure;
    const QString successCode = state.successMessageCode;
    const QMap<QString, QString> successParams = state.successMessageParams;
    bool clearFailure = false;
    bool failureShown = false;
    if (failure) {
        // A form submission gets the first claim on the failure. If it takes it, the failure is
        // cleared but not counted as shown here, so a success message may still appear.
        if (AppFormSubmission::report(this, &goalControllerProvider, goalFailureErrorOf(*failure))) {
            clearFailure = true;
        } else if (!state.goals.isEmpty()) {
            // This branch needs goals on hand. With none, the failure stays in the state, because
            // goalListInputs reads it to choose the error entry over the empty one.
            if (const auto key = goalLoadFailureKey(*failure)) {
                RefreshSnackBar::show(this, v149Text(texts, *key), std::chrono::milliseconds(4000));
            } else {
                diagnosticErrorSnackBar(this, *failure, {.message = goalErrorText(texts, *failure)});
            }
            clearFailure = true;
            failureShown = true;
        }
    }
    // A change that succeeded while its reload failed: the failure is the
    // news (the list on screen is the last one known); the card shows the change.
    if (!successCode.isEmpty() && !failureShown) {
        RefreshSnackBar::show(
            this, resolveSuccessMessage(texts, successCode, successParams),
            RefreshSnackBarOptions{.duration = std::chrono::seconds(2), .backgroundColor = goalView::green});
    }
    // Set just around the two clears. Their new states come back through the listener, where
    // render still runs but this method returns at once, so no message is shown twice.
    reporting_ = true;
    if (clearFailure) {
        controller_->clearError();
    }
    if (!successCode.isEmpty()) {
        controller_->clearSuccessMessage();
    }
    reporting_ = false;
}

void GoalsPage::placeChips() {
    // In the expanded layout the chip row and its divider are centred within the page's maximum width.
    const bool expanded = AppAdaptiveLayout::isExpandedLandscape(this);
    // A page 1400 pixels wide gets margins of 110 on both sides; below 1180 the difference is
    // negative and the margin stays 0.
    const int side = expanded ? std::max(0, (width() - goalsPageMaxWidth) / 2) : 0;
    chipsBox_->setContentsMargins(side, 0, side, 0);
}

// The button lies in no layout, so it is moved by hand whenever the page or the button changes
// size.
void GoalsPage::placeAddButton() {
    if (!add_) {
        return;
    }
    // The size is settled first, since the position is counted back from it: a button of 140 by 48
    // on a page of 800 by 600 goes to 636, 528.
    add_->adjustSize();
    add_->move(width() - add_->width() - 24, height() - add_->height() - 24);
    add_->raise();
}

void GoalsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Crossing the limit, say from 890 to 910 pixels in the expanded layout, needs new entries;
    // other widths just stretch the rows. The empty list is left out because its twoColumns_ is
    // false, so a wide page would render again at every resize.
    if (!controller_->state().filteredGoals.isEmpty() && wantsTwoColumns() != twoColumns_) {
        render();  // every row changes its columns
    }
    placeChips();
    placeAddButton();
}

bool GoalsPage::eventFilter(QObject* watched, QEvent* event) {
    // The button changes its size with the theme family (glass lifts it).
    if (watched == add_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        // Deferred, so that the button finishes its own event first. placeAddButton resizes the
        // button and would otherwise come back here from within itself.
        QTimer::singleShot(0, this, [this] { placeAddButton(); });
    }
    return QWidget::eventFilter(watched, event);
}

// The button is made before render, so that render can hide it under the completed and deleted
// filters from the first show on.
void GoalsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ensureAddButton();
    render();
    placeAddButton();
    // The position is restored once per page, so a later show keeps the place where the user left
    // the list. The zero timer lets the events of this show pass before scrolling.
    if (!restoreScheduled_) {
        restoreScheduled_ = true;
        QTimer::singleShot(0, this, [this] { restoreScrollPosition(); });
    }
}

// Reads the user anew for both restoring and saving, so a position goes with the user known at
// that moment. No user gives an empty id, which is passed on as such.
std::optional<QString> GoalsPage::scrollUserId() const {
    const auto user = container_.read(currentUserIdProvider);
    return user ? std::optional<QString>(*user) : std::nullopt;
}

QCoro::Task<> GoalsPage::restoreScrollPosition() {
    // The page may go while the position is read. The guard tells whether it did, and the local
    // pointer keeps the scroll memory alive until the read ends.
    const auto self = guardOf(this);
    std::shared_ptr<PageScrollMemory> positions = scrollPositions_;
    auto reading = positions->restore(scrollUserId());
    const std::optional<double> offset = co_await std::move(reading);
    // The guard is tested before list_ is touched, as list_ belongs to the page. No stored offset
    // leaves the list where it is.
    if (!self || !offset) {
        co_return;
    }
    auto scrolling = AppMotion::scrollTo(list_->verticalScrollBar(), AppMotion::duration(this), int(*offset));
    co_await std::move(scrolling);
}

// Stores the scroll bar's raw value, the same unit that restoreScrollPosition scrolls to. It is
// called from the destructor, so it must not start work that needs the page later.
void GoalsPage::saveScrollPosition() {
    scrollPositions_->save(scrollUserId(), list_->verticalScrollBar()->value());
}

// Nothing of the page is used after the wait, so no guard is needed. A goal that the dialog
// creates reaches the list through the controller's state.
QCoro::Task<> GoalsPage::showAddGoalDialog() {
    ProviderContainer* container = &container_;
    QWidget* context = this;
    auto showing = showAppAnchoredDialog(this, [container, context] { return new AddGoalDialog(*container, context); });
    co_await std::move(showing);
}

QCoro::Task<> GoalsPage::showEditGoalDialog(Goal goal) {
    // Completed and deleted goals open no editor, whichever way the call came. The status is that
    // of the copy held by the card.
    if (goal.status == GoalStatus::deleted || goal.status == GoalStatus::completed) {
        co_return;
    }
    ProviderContainer* container = &container_;
    QWidget* context = this;
    auto showing = showAppAnchoredDialog(
        this, [container, context, goal] { return new EditGoalDialog(*container, goal, context); });
    co_await std::move(showing);
}

// Opens for a goal of any status, unlike the editor. The page's clock is passed on, so the dialog
// and the cards take the time from the same source.
QCoro::Task<> GoalsPage::showGoalDetail(Goal goal) {
    ProviderContainer* container = &container_;
    QWidget* context = this;
    GoalClock clock = clock_;
    auto showing = showAppAnchoredDialog(
        this, [container, context, goal, clock] { return new GoalDetailDialog(*container, goal, context, clock); });
    co_await std::move(showing);
}

// The id and the name are taken by value, because they must last through the wait for the answer
// while the card that gave them may be replaced.
QCoro::Task<> GoalsPage::completeGoal(QString goalId, QString name) {
    const auto self = guardOf(this);
    auto asking = goalsPageConfirm(this,
                                   {appInlineText(this, "确认完成", "確認完成", "Confirm Complete"),
                                    appInlineText(this, "确定要将这个目标标记为已完成吗？",
                                                  "確定要將這個目標標記為已完成嗎？", "Mark this goal as completed?"),
                                    appInlineText(this, "完成", "完成", "Complete"), goalView::green},
                                   name);
    const bool confirmed = co_await std::move(asking);
    // The guard comes first, since controller_ is a member of a page that may have closed along
    // with the question.
    if (self && confirmed) {
        // A QCoro task starts when it is called and runs on after its Task object is dropped. It
        // is not awaited here: its result arrives as a state that the listener renders and
        // reports.
        auto running = controller_->completeGoal(goalId);
        Q_UNUSED(running);
    }
}

// Follows the path of completeGoal. The question shows the name from the card, so it matches what
// the user pressed even if the list changes behind the dialog.
QCoro::Task<> GoalsPage::deleteGoal(QString goalId, QString name) {
    const auto self = guardOf(this);
    auto asking =
        goalsPageConfirm(this,
                         {appInlineText(this, "确认删除", "確認刪除", "Confirm Delete"),
                          appInlineText(this, "确认要删除这个目标吗？", "確認要刪除這個目標嗎？", "Delete this goal?"),
                          appInlineText(this, "删除", "刪除", "Delete"), goalView::red},
                         name);
    const bool confirmed = co_await std::move(asking);
    if (self && confirmed) {
        auto running = controller_->deleteGoal(goalId);
        Q_UNUSED(running);
    }
}

QCoro::Task<> GoalsPage::restoreGoal(QString goalId) {
    QString name;
    bool listed = false;
    // Searches all goals held, not just the filtered ones, and copies the name out, since the list
    // may be replaced while the question is open.
    for (const Goal& goal : controller_->state().goals) {
        if (goal.id == goalId) {
            name = goal.name;
            listed = true;
            break;
        }
    }
    if (!listed) {
        co_return;  // it left the list meanwhile: nothing to restore from here
    }
    const auto self = guardOf(this);
    auto asking =
        goalsPageConfirm(this,
                         {appInlineText(this, "确认恢复", "確認恢復", "Confirm Restore"),
                          appInlineText(this, "确定要恢复这个目标吗？", "確定要恢復這個目標嗎？", "Restore this goal?"),
                          appInlineText(this, "恢复目标", "恢復目標", "Restore Goal"), goalView::blue},
                         name);
    const bool confirmed = co_await std::move(asking);
    // The list is not searched again after the answer: the id goes to the controller even if the
    // goal has left the list meanwhile.
    if (self && confirmed) {
        auto running = controller_->restoreGoal(goalId);
        Q_UNUSED(running);
    }
}

// Separate from deleteGoal, whose goals can still be restored; this confirmation is the page's
// last step before the removal.
QCoro::Task<> GoalsPage::permanentlyDeleteGoal(QString goalId, QString name) {
    const auto self = guardOf(this);
    auto asking = goalsPageConfirm(
        this,
        {appInlineText(this, "确认彻底删除", "確認徹底刪除", "Confirm Permanent Delete"),
         appInlineText(this, "此操作不可恢复，确定要彻底删除这个目标吗？", "此操作不可恢復，確定要徹底刪除這個目標嗎？",
                       "This cannot be undone. Permanently delete this goal?"),
         appInlineText(this, "彻底删除", "徹底刪除", "Delete Permanently"), goalView::red},
        name);
    const bool confirmed = co_await std::move(asking);
    // A refusal or a closed page ends here, before the controller is called, so the goal stays as
    // it was.
    if (self && confirmed) {
        auto running = controller_->permanentlyDeleteGoal(goalId);
        Q_UNUSED(running);
    }
}

}  // namespace verdane
