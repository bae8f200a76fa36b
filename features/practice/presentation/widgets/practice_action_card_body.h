#pragma once
// The body of one action section of the practice entry composer: what
// happened, its description, and a details tile with the polarity, rank,
// seeds, custom seeds, seed partner and images. Every change goes to the
// composer's controller; `sync` shows the controller's state again.
#include "features/practice/application/practice_entry_composer_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace verdane {

class ActionAssociationSelector;
class ActionPolarityButton;
class ActionRankSelector;
class AppValidatedField;
class GoalFormTextField;
class ImageSelectionWidget;
class ProviderContainer;
class SeedPartnerPicker;

class PracticeActionCardBody : public QWidget {
    Q_OBJECT
public:
    PracticeActionCardBody(ProviderContainer& container, std::shared_ptr<PracticeEntryComposerController> controller,
                           QString actionId, QWidget* parent = nullptr);

    const QString& actionId() const { return actionId_; }
    void sync(const PracticeComposerState& state);
    void setDetailsExpanded(bool expanded);
    bool detailsExpanded() const;

    QPlainTextEdit* titleEdit() const;
    QPlainTextEdit* descriptionEdit() const;
    QLineEdit* partnerEdit() const;
    QToolButton* detailsToggle() const { return detailsToggle_; }
    ActionPolarityButton* positiveButton() const { return positive_; }
    ActionPolarityButton* negativeButton() const { return negative_; }
    ActionAssociationSelector* seedSelector() const { return seeds_; }
    ActionAssociationSelector* customSeedSelector() const { return customSeeds_; }
    // The field errors shown now, in order.
    QStringList errorTexts() const;

    QCoro::Task<> pickSeeds();
    QCoro::Task<> pickCustomSeeds();

private:
    const PracticeComposerAction* draft() const;
    void rebuildChips(const PracticeActionDraft& draft);
    void rebuildPicker();

    ProviderContainer& container_;
    std::shared_ptr<PracticeEntryComposerController> controller_;
    QString actionId_;
    GoalFormTextField* title_ = nullptr;
    GoalFormTextField* description_ = nullptr;
    SeedPartnerPicker* partnerPicker_ = nullptr;
    GoalFormTextField* partner_ = nullptr;
    QWidget* details_ = nullptr;
    QToolButton* detailsToggle_ = nullptr;
    QWidget* detailsBody_ = nullptr;
    ActionPolarityButton* positive_ = nullptr;
    ActionPolarityButton* negative_ = nullptr;
    ActionRankSelector* rank_ = nullptr;
    AppValidatedField* typeCheck_ = nullptr;
    ActionAssociationSelector* seeds_ = nullptr;
    AppValidatedField* seedCheck_ = nullptr;
    ActionAssociationSelector* customSeeds_ = nullptr;
    QWidget* chips_ = nullptr;
    QStringList shownChips_;
    QWidget* pickerHolder_ = nullptr;
    ImageSelectionWidget* picker_ = nullptr;
    // Which field errors the last state asks for.
    bool titleMissing_ = false, typeMissing_ = false, seedMissing_ = false;
};

}  // namespace verdane
