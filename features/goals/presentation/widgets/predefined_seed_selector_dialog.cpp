/*
 * Keeps the chosen seed ids in selected_ and treats the cells as a mere view of it. A click on a
 * cell goes to toggle, which edits the list, and then to sync, which brings the check marks and
 * the confirm button in line. The seed id travels in each cell's object name, so the code that
 * writes that name and the places that read it depend on one format. pick wraps the whole exchange
 * in a coroutine that shows the dialog and unpacks its answer.
 */
#include "features/goals/presentation/widgets/predefined_seed_selector_dialog.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/controls/app_choice_grid.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "features/goals/domain/entities/goal_entities.h"
#include "features/goals/presentation/widgets/goal_dialog_sizing.h"
#include "features/goals/presentation/widgets/goal_view_style.h"
#include "features/goals/presentation/widgets/seed_choice_cell.h"
#include "features/goals/presentation/widgets/seed_selector_frame.h"

#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace verdane {

// Filled by position in makeParts, so the member order must match its return statement.
struct PredefinedSeedSelectorDialog::Parts {
    QWidget* header;
    QWidget* body;
    QList<SeedChoiceCell*> cells;
    QPushButton* cancel;
    QPushButton* confirm;
};

PredefinedSeedSelectorDialog::Parts PredefinedSeedSelectorDialog::makeParts(QWidget* context, bool showNegativeNames) {
    const AppLocalizations texts = AppLocalizations::of(context);
    // Cell sizes grow with the text scale but have a floor: at scale 1 this is 16, giving 112 wide
    // and 56 high (the formula yields 48); at 1.5 it is 24, giving 168 by 60.
    const double t = 16 * seedSelectorTextScale(context);
    const QList<Seed>& seeds = predefinedSeeds();
    // Shared with the builder lambda, which the grid may hold beyond this call. The return
    // statement copies the list, so only cells built by then reach the dialog.
    auto cells = std::make_shared<QList<SeedChoiceCell*>>();
    auto* grid = new AppChoiceGrid(
        int(seeds.size()),
        [cells, seeds, texts, showNegativeNames](int index) -> QWidget* {
            const int id = seeds[index].id;
            auto* cell = new SeedChoiceCell({PredefinedSeedL10n::getSeedName(texts, id, showNegativeNames)});
            cell->setObjectName(QStringLiteral("predefined-seed-cell-") + QString::number(id));
            cells->append(cell);
            return cell;
        },
        int(std::max(7 * t, 112.0)), int(std::max(1.5 * t + 24, 56.0)), 5);
    // Repeats the two sizes passed to the grid above; if they differ, the height reserved below no
    // longer suits the cells.
    const int minWidth = int(std::max(7 * t, 112.0));
    const int cellHeight = int(std::max(1.5 * t + 24, 56.0));
    const int width = goalDialogBodyWidth(context, 720);
    // The minimum height is the smallest of 600, the dialog's limit and what the rows need.
    grid->setMinimumSize(width,
                         std::min(600, std::min(goalDialogBodyMaxHeight(context),
                                                goalChoiceGridHeight(int(seeds.size()), width, minWidth, cellHeight))));
    return {seedSelectorHeader(context, goalView::ecoGlyph,
                               appInlineText(context, "选择关联种子", "選擇關聯種子", "Select Related Seeds")),
            seedSelectorBody(grid), *cells, seedSelectorCancelButton(context), seedSelectorConfirmButton(context)};
}

AppAdaptiveAlertDialogParams PredefinedSeedSelectorDialog::paramsOf(const Parts& parts) {
    AppAdaptiveAlertDialogParams params;
    params.title = AppDialogTitle(parts.header);
    params.content = parts.body;
    params.actions = {parts.cancel, parts.confirm};
    params.maxWidth = 720;
    return params;
}

PredefinedSeedSelectorDialog::PredefinedSeedSelectorDialog(QList<int> initialSeedIds, bool showNegativeNames,
                                                           bool allowEmptySelection, QWidget* context)
    : PredefinedSeedSelectorDialog(std::move(initialSeedIds), showNegativeNames, allowEmptySelection, context,
                                   makeParts(context, showNegativeNames)) {}

PredefinedSeedSelectorDialog::PredefinedSeedSelectorDialog(QList<int> initialSeedIds, bool showNegativeNames,
                                                           bool allowEmptySelection, QWidget* context, Parts parts)
    : AppAdaptiveAlertDialog(paramsOf(parts), context),
      allowEmptySelection_(allowEmptySelection),
      cells_(parts.cells),
      confirm_(parts.confirm) {
    // The names were already written into the cells by makeParts.
    Q_UNUSED(showNegativeNames);
    setObjectName(QStringLiteral("predefined-seed-selector-dialog"));
    // Repeated ids are dropped and the first position counts, so 3, 1, 3 becomes 3, 1.
    for (int id : initialSeedIds) {
        if (!selected_.contains(id)) {
            selected_.append(id);
        }
    }
    for (SeedChoiceCell* cell : cells_) {
        // Reads the part after the last dash, so "predefined-seed-cell-7" gives 7.
        const int id = cell->objectName().section(u'-', -1).toInt();
        // clicked is emitted for user clicks but not for setChecked, so sync cannot lead back into
        // toggle.
        connect(cell, &QAbstractButton::clicked, this, [this, id] { toggle(id); });
    }
    widenGoalDialogContent(parts.body, goalDialogBodyWidth(this, 720));
    connect(parts.cancel, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    connect(confirm_, &QPushButton::clicked, this, [this] { closeAppDialog(this, QVariant::fromValue(selected_)); });
    // Marks the initial selection and sets the confirm button before the first click.
    sync();
}

// The result tells two cases apart: nullopt when the dialog was left without an answer, and an
// empty list when nothing was chosen and that was confirmed, which needs allowEmptySelection.
QCoro::Task<std::optional<QList<int>>> PredefinedSeedSelectorDialog::pick(QWidget* context, QList<int> initialSeedIds,
                                                                          bool showNegativeNames,
                                                                          bool allowEmptySelection) {
    auto showing = showAppAnchoredDialog(context, [context, initialSeedIds, showNegativeNames, allowEmptySelection] {
        return new PredefinedSeedSelectorDialog(initialSeedIds, showNegativeNames, allowEmptySelection, context);
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    if (!answer) {
        co_return std::nullopt;
    }
    co_return answer->value<QList<int>>();
}

// Returns null when no cell carries the id.
SeedChoiceCell* PredefinedSeedSelectorDialog::cell(int seedId) const {
    const QString key = QStringLiteral("predefined-seed-cell-") + QString::number(seedId);
    for (SeedChoiceCell* cell : cells_) {
        if (cell->objectName() == key) {
            return cell;
        }
    }
    return nullptr;
}

// A seed that is removed and chosen again moves to the end: toggling 1 twice turns 1, 2, 3 into 2,
// 3, 1.
void PredefinedSeedSelectorDialog::toggle(int seedId) {
    if (selected_.contains(seedId)) {
        selected_.removeAll(seedId);
    } else {
        selected_.append(seedId);
    }
    sync();
}

void PredefinedSeedSelectorDialog::sync() {
    for (SeedChoiceCell* cell : cells_) {
        const int id = cell->objectName().section(u'-', -1).toInt();
        const bool on = selected_.contains(id);
        // A clicked cell has already flipped its own state and usually matches here; setChecked is
        // left for cells that differ.
        if (cell->isChecked() != on) {
            cell->setChecked(on);
        }
    }
    confirm_->setEnabled(allowEmptySelection_ || !selected_.isEmpty());
}

}  // namespace verdane
