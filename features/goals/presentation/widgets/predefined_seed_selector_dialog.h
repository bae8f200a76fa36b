#pragma once
// Picks any number of the ten predefined seeds from a grid. Confirm answers
// the chosen ids in the order they were selected (the initial ids first);
// Cancel, a tap outside and Escape answer nothing, so the caller keeps its
// own selection.
#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class QPushButton;

namespace verdane {

class SeedChoiceCell;

class PredefinedSeedSelectorDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    PredefinedSeedSelectorDialog(QList<int> initialSeedIds, bool showNegativeNames, bool allowEmptySelection,
                                 QWidget* context);

    // Shows the dialog over `context`'s window (a tap outside dismisses it).
    static QCoro::Task<std::optional<QList<int>>> pick(QWidget* context, QList<int> initialSeedIds,
                                                       bool showNegativeNames, bool allowEmptySelection);

    const QList<int>& selectedSeedIds() const { return selected_; }
    SeedChoiceCell* cell(int seedId) const;
    QPushButton* confirmButton() const { return confirm_; }

private:
    struct Parts;
    static Parts makeParts(QWidget* context, bool showNegativeNames);
    static AppAdaptiveAlertDialogParams paramsOf(const Parts& parts);
    PredefinedSeedSelectorDialog(QList<int> initialSeedIds, bool showNegativeNames, bool allowEmptySelection,
                                 QWidget* context, Parts parts);
    void toggle(int seedId);
    void sync();

    QList<int> selected_;
    bool allowEmptySelection_;
    QList<SeedChoiceCell*> cells_;
    QPushButton* confirm_ = nullptr;
};

}  // namespace verdane
