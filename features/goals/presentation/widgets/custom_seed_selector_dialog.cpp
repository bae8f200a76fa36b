/*
 * Lets the user tick custom seeds in a grid, and create or delete seeds from the same place.
 * pick() shows the dialog and gives back the ticked ids. The ticks live in selected_, apart from
 * the controller's seed list, and rebuild() draws the grid from both. Creating and deleting go
 * through the controller, whose state changes return through one listener that first redraws and
 * then reports messages. Each message is cleared once handled, so a later state change does not
 * repeat it.
 */
#include "features/goals/presentation/widgets/custom_seed_selector_dialog.h"

#include "core/di/provider.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_choice_grid.h"
#include "core/widgets/feedback/app_form_submission.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/widgets/create_custom_seed_dialog.h"
#include "features/goals/presentation/widgets/goal_busy_indicator.h"
#include "features/goals/presentation/widgets/goal_failure_text.h"
#include "features/goals/presentation/widgets/goal_dialog_sizing.h"
#include "features/goals/presentation/widgets/goal_view_style.h"
#include "features/goals/presentation/widgets/seed_choice_cell.h"
#include "features/goals/presentation/widgets/seed_selector_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace verdane {

struct CustomSeedSelectorDialog::Parts {
    QWidget* header;
    QWidget* body;
    QPushButton* cancel;
    QPushButton* confirm;
};

// The column sits on a holder of its own inside the body. rebuild() empties and refills that
// column, while the body around it stays.
CustomSeedSelectorDialog::Parts CustomSeedSelectorDialog::makeParts(QWidget* context) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    return {seedSelectorHeader(context, goalView::starGlyph,
                               appInlineText(context, "选择自定义种子", "選擇自訂種子", "Select Custom Seeds")),
            seedSelectorBody(holder), seedSelectorCancelButton(context), seedSelectorConfirmButton(context)};
}

AppAdaptiveAlertDialogParams CustomSeedSelectorDialog::paramsOf(const Parts& parts) {
    AppAdaptiveAlertDialogParams params;
    params.title = AppDialogTitle(parts.header);
    params.content = parts.body;
    params.actions = {parts.cancel, parts.confirm};
    params.maxWidth = 720;
    return params;
}

CustomSeedSelectorDialog::CustomSeedSelectorDialog(ProviderContainer& container, QStringList initialSeedIds,
                                                   bool showNegativeNames, QWidget* context)
    : CustomSeedSelectorDialog(container, std::move(initialSeedIds), showNegativeNames, context, makeParts(context)) {}

// findChild() must return the holder made in makeParts(), because the cast relies on its
// QVBoxLayout. A different child widget found before it would break body_.
CustomSeedSelectorDialog::CustomSeedSelectorDialog(ProviderContainer& container, QStringList initialSeedIds,
                                                   bool showNegativeNames, QWidget* context, Parts parts)
    : AppAdaptiveAlertDialog(paramsOf(parts), context),
      container_(container),
      controller_(container.read(customSeedControllerProvider)),
      showNegativeNames_(showNegativeNames),
      body_(static_cast<QVBoxLayout*>(parts.body->findChild<QWidget*>()->layout())) {
    setObjectName(QStringLiteral("custom-seed-selector-dialog"));
    // Drops repeated ids and keeps the first position: a, b, a becomes a, b. An id that matches no
    // seed in the list stays selected and is returned on confirm.
    for (const QString& id : initialSeedIds) {
        if (!selected_.contains(id)) {
            selected_.append(id);
        }
    }
    widenGoalDialogContent(parts.body, goalDialogBodyWidth(this, 720));
    connect(parts.cancel, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    connect(parts.confirm, &QPushButton::clicked, this,
            [this] { closeAppDialog(this, QVariant::fromValue(selected_)); });
    // Redraws before reporting, so the grid already shows the new list when the message appears.
    controller_->listen(this, [this](const CustomSeedState& state) {
        rebuild();
        report(state);
    });
    // The listener covers later changes; the state that exists at opening is drawn here.
    rebuild();
}

QCoro::Task<std::optional<QStringList>> CustomSeedSelectorDialog::pick(QWidget* context, ProviderContainer& container,
                                                                       QStringList initialSeedIds,
                                                                       bool showNegativeNames) {
    // Capturing the reference by value would copy the container, so the lambda gets a pointer. The
    // container has to outlive the dialog.
    ProviderContainer* held = &container;
    auto showing = showAppAnchoredDialog(context, [held, context, initialSeedIds, showNegativeNames] {
        return new CustomSeedSelectorDialog(*held, initialSeedIds, showNegativeNames, context);
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // No answer means the dialog was dismissed, and the caller should keep its old selection. That
    // differs from an empty list, which is what confirming with nothing ticked returns.
    if (!answer) {
        co_return std::nullopt;
    }
    co_return answer->toStringList();
}

// Returns the main text and the second text. For the pair Diligence and Laziness,
// showNegativeNames puts Laziness first; a seed without an antonym keeps its positive name as the
// main text and gets an empty second one.
std::pair<QString, QString> CustomSeedSelectorDialog::cellTexts(const CustomSeed& seed, bool showNegativeNames) {
    const QString negative = seed.negativeName.value_or(QString());
    if (showNegativeNames && !negative.isEmpty()) {
        return {negative, seed.positiveName};
    }
    return {seed.positiveName, negative};
}

// The Chinese message texts serve as keys here and are matched exactly. Rewording one where it is
// produced, without changing it here too, sends it to the general goalErrorText() path.
QString CustomSeedSelectorDialog::localizedMessage(const QWidget* context, const QString& message) {
    if (message == u"自定义种子创建成功") {
        return AppLocalizations::of(context).text(u"custom_seeds_create_success");
    }
    if (message == u"自定义种子删除成功") {
        return appInlineText(context, "自定义种子删除成功", "自訂種子刪除成功", "Custom seed deleted");
    }
    if (message == u"删除失败，可能该种子正被目标关联") {
        return appInlineText(context, "删除失败，该种子可能正被目标关联", "刪除失敗，該種子可能正被目標關聯",
                             "Delete failed. This seed may be linked to a goal.");
    }
    return goalErrorText(AppLocalizations::of(context), message);
}

// Finds cells by object name, so the prefix must stay the same as in rebuild(). Returns null for
// an unknown id, and also while the busy indicator is shown, because cells_ is empty then.
SeedChoiceCell* CustomSeedSelectorDialog::cell(const QString& seedId) const {
    for (SeedChoiceCell* cell : cells_) {
        if (cell->objectName() == QStringLiteral("custom-seed-cell-") + seedId) {
            return cell;
        }
    }
    return nullptr;
}

void CustomSeedSelectorDialog::rebuild() {
    const CustomSeedState& state = controller_->state();
    // With the same seeds and loading flag, only the ticks are refreshed. A cell's own click
    // handler ends in rebuild(), and a full redraw there would delete the cell while it is still
    // sending its signal.
    if (shownLoading_ == state.isLoading && shownSeeds_ == state.seeds) {
        for (SeedChoiceCell* cell : cells_) {
            // The id is what follows the prefix: custom-seed-cell-42 gives 42.
            cell->setChecked(selected_.contains(cell->objectName().mid(QStringLiteral("custom-seed-cell-").size())));
        }
        return;
    }
    shownLoading_ = state.isLoading;
    shownSeeds_ = state.seeds;
    // Emptied before the old grid is deleted below, so no pointer to a deleted cell is left behind
    // for cell() or the tick refresh.
    cells_.clear();
    while (QLayoutItem* item = body_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (state.isLoading) {
        auto* busy = new GoalBusyIndicator(32);
        body_->addWidget(busy, 0, Qt::AlignCenter);
        // Holds the width of the later grid and some height, so the dialog does not shrink around
        // the small indicator.
        body_->parentWidget()->setMinimumSize(goalDialogBodyWidth(this, 720), 96);
        return;
    }
    // Takes back the height reserved while loading; otherwise it would remain as a lower bound
    // under the grid.
    body_->parentWidget()->setMinimumHeight(0);
    const double scale = seedSelectorTextScale(this);
    const double a = 14 * scale;
    const double b = 11 * scale;
    const QList<CustomSeed> seeds = state.seeds;
    // Cell sizes grow with the text scale but have lower bounds. At scale 1, a is 14 and b is 11:
    // the width is 140, and the height 36.4 + 14.3 + 16 = 66.7 is raised to 72. At scale 1.5 the
    // width is 210 and the height 92.05, cut to 92.
    const int minWidth = int(std::max(10 * a, 140.0));
    const int cellHeight = int(std::max(2.6 * a + 1.3 * b + 16, 72.0));
    const int width = goalDialogBodyWidth(this, 720);
    auto* grid = new AppChoiceGrid(
        int(seeds.size()) + 1,
        [this, seeds](int index) -> QWidget* {
            // The grid has one cell more than there are seeds, and the last one creates a seed:
            // with 4 seeds, indexes 0 to 3 are seeds and 4 is the create cell. With no seeds it is
            // the only cell.
            if (index == seeds.size()) {
                auto* create = new SeedChoiceCell({.createCell = true});
                create->setObjectName(QStringLiteral("custom-seed-add"));
                create->setAccessibleName(appInlineText(this, "新增自定义种子", "新增自訂種子", "Add Custom Seed"));
                connect(create, &QAbstractButton::clicked, this, [this] { showCreateCustomSeedDialog(); });
                return create;
            }
            const CustomSeed seed = seeds[index];
            const auto [main, second] = cellTexts(seed, showNegativeNames_);
            auto* cell = new SeedChoiceCell({.main = main, .second = second, .mainLines = 2});
            cell->setObjectName(QStringLiteral("custom-seed-cell-") + seed.id);
            cell->setChecked(selected_.contains(seed.id));
            connect(cell, &QAbstractButton::clicked, this, [this, id = seed.id] {
                // A newly ticked id goes to the end, so the answer follows the order of ticking,
                // not that of the grid.
                if (selected_.contains(id)) {
                    selected_.removeAll(id);
                } else {
                    selected_.append(id);
                }
                rebuild();
            });
            cell->setOnSecondaryAction([this, seed] { showDeleteMode(seed); });
            cells_.append(cell);
            return cell;
        },
        minWidth, cellHeight, 5);
    // Takes the smallest of the grid's own height, the room the dialog body has, and 600: a grid
    // that needs 800 where 700 would fit gets 600. The count must include the create cell here as
    // well.
    grid->setMinimumSize(
        width, std::min(600, std::min(goalDialogBodyMaxHeight(this),
                                      goalChoiceGridHeight(int(seeds.size()) + 1, width, minWidth, cellHeight))));
    body_->addWidget(grid);
}

void CustomSeedSelectorDialog::report(const CustomSeedState& state) {
    if (state.failure) {
        // A form that is submitting for the same provider, such as the create dialog, is offered
        // the failure first and shows it in its banner. The snack bar is used only when the
        // failure was not taken.
        if (!AppFormSubmission::report(this, &customSeedControllerProvider, goalFailureErrorOf(*state.failure))) {
            RefreshSnackBar::show(
                this, localizedMessage(this, state.failure->message()),
                RefreshSnackBarOptions{.duration = std::chrono::seconds(3), .backgroundColor = goalView::red});
        }
        // Cleared whichever way it was shown; left in the state, it would be reported again at the
        // next change.
        controller_->clearError();
    }
    // Asks the controller again, because the state passed in was delivered before clearError()
    // ran.
    if (!controller_->state().successMessage.isEmpty()) {
        RefreshSnackBar::show(
            this, localizedMessage(this, controller_->state().successMessage),
            RefreshSnackBarOptions{.duration = std::chrono::seconds(2), .backgroundColor = goalView::green});
        controller_->clearSuccessMessage();
    }
}

// The dialog's answer is ignored: a created seed arrives through the controller listener and is
// not ticked by itself. Nothing here is used after the wait, so no guard is taken, unlike in
// showDeleteMode().
QCoro::Task<> CustomSeedSelectorDialog::showCreateCustomSeedDialog() {
    ProviderContainer* container = &container_;
    QWidget* context = this;
    auto showing =
        showAppAnchoredDialog(this, [container, context] { return new CreateCustomSeedDialog(*container, context); });
    co_await std::move(showing);
}

// The seed is taken by value because this coroutine outlasts the click: the grid and its seed list
// may be replaced while the question is open.
QCoro::Task<> CustomSeedSelectorDialog::showDeleteMode(CustomSeed seed) {
    const auto self = guardOf(this);
    QWidget* context = this;
    // The question uses the positive name even when the cells show the antonym as their main text.
    const QString name = seed.positiveName;
    auto asking = showAppAnchoredDialog(this, [context, name]() -> QWidget* {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* tile = new QLabel;
        tile->setFixedSize(56, 56);
        tile->setAlignment(Qt::AlignCenter);
        tile->setPixmap(verdaneGlyphIcon(goalView::deleteGlyph, goalView::red, 30).pixmap(30, 30));
        tile->setStyleSheet(QStringLiteral("QLabel { background: rgba(244,67,54,0.12); border-radius: 16px; }"));
        column->addWidget(tile, 0, Qt::AlignHCenter);
        auto* title = new QLabel(appInlineText(context, "删除自定义种子", "刪除自訂種子", "Delete Custom Seed"));
        setAppTextStyle(title, AppTextStyle::titleLarge, {.weight = 600});
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* question = new QLabel(AppLocalizations::of(context).pick(QStringLiteral("确定要删除\"%1\"吗？").arg(name),
                                                                       QStringLiteral("確定要刪除「%1」嗎？").arg(name),
                                                                       QStringLiteral("Delete \"%1\"?").arg(name)));
        question->setObjectName(QStringLiteral("custom-seed-delete-question"));
        question->setWordWrap(true);
        question->setAlignment(Qt::AlignCenter);
        column->addWidget(question);
        auto* warning = new QLabel(appInlineText(context, "注意：如果该种子被目标关联，删除可能会失败。",
                                                 "注意：如果該種子被目標關聯，刪除可能會失敗。",
                                                 "Note: Deletion may fail if this seed is linked to goals."));
        warning->setWordWrap(true);
        warning->setAlignment(Qt::AlignCenter);
        setAppTextStyle(warning, AppTextStyle::bodySmall);
        setAppLabelColor(warning, goalView::orange);
        column->addWidget(warning);
        auto* buttons = new QHBoxLayout;
        auto* cancel = new QPushButton(appInlineText(context, "取消", "取消", "Cancel"));
        cancel->setObjectName(QStringLiteral("custom-seed-delete-cancel"));
        auto* confirm = new QPushButton(appInlineText(context, "删除", "刪除", "Delete"));
        confirm->setObjectName(QStringLiteral("custom-seed-delete-confirm"));
        confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                              "border-radius: 12px; padding: 8px 16px; }")
                                   .arg(goalView::red.name()));
        buttons->addWidget(cancel, 1);
        buttons->addWidget(confirm, 1);
        column->addLayout(buttons);
        AppAdaptiveAlertDialogParams params;
        params.content = content;
        params.maxWidth = 420;
        params.scrollable = true;
        // The buttons are part of the content instead of params.actions, so they are connected by
        // hand below, once there is a dialog for them to close.
        auto* dialog = new AppAdaptiveAlertDialog(params, context);
        dialog->setObjectName(QStringLiteral("custom-seed-delete-dialog"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // The guard is tested first, since everything below uses members. A dismissed question has no
    // answer and counts as a no.
    if (!self || !answer || !answer->toBool()) {
        co_return;
    }
    // Deselected at once: the outcome arrives later through the controller.
    auto deleting = controller_->deleteSeed(seed.id);
    // Zero removed means the seed was not ticked, so there is no tick to redraw.
    if (selected_.removeAll(seed.id) > 0) {
        rebuild();
    }
    // The result is not awaited and the tick is not put back: if the deletion fails, the seed
    // stays in the grid unticked.
    Q_UNUSED(deleting);
}

}  // namespace verdane
