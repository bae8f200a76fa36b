#pragma once
// The fields the add and edit action dialogs share: content, description
// and seed partner; the type buttons and the rank field; the predefined and
// custom seed tiles with the at-least-one-seed check; and the goal tile for
// positive actions. The body owns the chosen values and tells its dialog of
// every change; the dialogs add their image section and their buttons.
#include "features/verdane/presentation/widgets/action_form_rules.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace verdane {

class ActionAssociationSelector;
class ActionPolarityButton;
class ActionRankSelector;
class AppValidatedField;
class GoalController;
class GoalFormTextField;
class ProviderContainer;

class SeedPartnerPicker;

class ActionFormBody : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool editing = false;
        // An edit of an action that belongs to a practice item needs no predefined seed.
        bool seedRequired = true;
        ActionFormValues initial;
    };
    ActionFormBody(ProviderContainer& container, Options options, QWidget* parent = nullptr);

    // The entries; the image lists and the submitting flag are the dialog's.
    ActionFormValues values() const;
    // Trimmed content not empty, at most 150 units, and a predefined seed when one is required.
    bool ready() const;
    // From now on the form checks itself on every change; false when a check fails.
    bool validate();
    QList<Goal> offeredGoals() const;
    // Appends a section under the fields (the dialog's images).
    void addSection(QWidget* section);
    // Puts a row right under the content field (the AI assist's error).
    void addContentAccessory(QWidget* row);
    // Carries a control inside the content field, at its right end (the AI assist button).
    void carryInContentField(QWidget* control);

    QPlainTextEdit* contentEdit() const;
    QPlainTextEdit* descriptionEdit() const;
    QLineEdit* partnerEdit() const;
    ActionAssociationSelector* seedSelector() const { return seeds_; }
    ActionAssociationSelector* customSeedSelector() const { return customSeeds_; }
    ActionAssociationSelector* goalSelector() const { return goals_; }
    ActionRankSelector* rankSelector() const { return rank_; }
    ActionPolarityButton* positiveButton() const { return positive_; }
    ActionPolarityButton* negativeButton() const { return negative_; }

    void setType(domain::ActionType type);
    void setSeedIds(QList<qint64> seedIds);
    void setCustomSeedIds(QStringList customSeedIds);
    void setGoalIds(QStringList goalIds);
    void setRank(qint64 rank);
    // What the seed partner picker reports: a user id, a display name or none, a permission.
    void setPartner(std::optional<QString> userId, std::optional<QString> displayName, QString permission);

    QCoro::Task<> showSeedSelector();
    QCoro::Task<> showCustomSeedSelector();
    QCoro::Task<> showGoalSelector();

Q_SIGNALS:
    void changed();

private:
    void unfocusAll();
    void sync();
    void fieldChanged();

    ProviderContainer& container_;
    Options options_;
    std::shared_ptr<GoalController> goalController_;
    domain::ActionType type_;
    std::optional<qint64> rankValue_;
    QList<qint64> seedIds_;
    QStringList customSeedIds_;
    QStringList goalIds_;
    std::optional<QString> partnerUserId_;
    QString partnerPermission_;
    bool validatedOnce_ = false;

    QVBoxLayout* layout_ = nullptr;
    GoalFormTextField* content_ = nullptr;
    GoalFormTextField* description_ = nullptr;
    GoalFormTextField* partner_ = nullptr;
    SeedPartnerPicker* partnerPicker_ = nullptr;
    ActionPolarityButton* positive_ = nullptr;
    ActionPolarityButton* negative_ = nullptr;
    ActionRankSelector* rank_ = nullptr;
    ActionAssociationSelector* seeds_ = nullptr;
    AppValidatedField* seedCheck_ = nullptr;
    ActionAssociationSelector* customSeeds_ = nullptr;
    ActionAssociationSelector* goals_ = nullptr;
};

}  // namespace verdane
