#pragma once
// One action record in full: text, type, rank, times, seed partner, images,
// seeds, the goals it serves and its commitments with live countdowns. From
// here the user opens an image full-screen, edits or deletes the action and
// completes or deletes a commitment; every change goes through the action
// controller or another dialog. It follows the controllers it shows, so
// commitments, goals and custom seeds that change appear at once.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QCoroTask>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace verdane {

class ActionCommitmentSection;
class ActionController;
class ProviderContainer;

class ActionDetailDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    ActionDetailDialog(ProviderContainer& container, domain::ActionEntity action, QWidget* context);

    const domain::ActionEntity& action() const { return action_; }
    ActionCommitmentSection* commitmentSection() const { return commitments_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* editButton() const { return edit_; }
    QPushButton* okButton() const { return ok_; }

    QCoro::Task<> showEditDialog();
    QCoro::Task<> showDeleteConfirmDialog();

private:
    struct Parts;
    static Parts makeParts(const domain::ActionEntity& action, QWidget* context);
    ActionDetailDialog(ProviderContainer& container, domain::ActionEntity action, QWidget* context, Parts parts);
    void rebuild();
    QWidget* buildInformationPanel();
    QWidget* buildSeedSection();
    QWidget* buildRelatedGoals();
    void preloadImages();

    ProviderContainer& container_;
    domain::ActionEntity action_;
    std::shared_ptr<ActionController> controller_;
    QVBoxLayout* body_ = nullptr;
    QWidget* dynamic_ = nullptr;
    ActionCommitmentSection* commitments_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// Shows the detail dialog for `action` over `context`'s window until it closes.
QCoro::Task<> showActionDetailDialog(QWidget* context, ProviderContainer& container, domain::ActionEntity action);

}  // namespace verdane
