#pragma once
// What the add and edit goal dialogs share: the name and description fields
// with their edit filters and checks, the deadline tile and its picker, the
// two seed tiles and their selectors, the error banner, and the submission
// through the form-submission registry under the goal controller. No
// unsaved-changes question: Cancel always closes; Escape and a tap outside
// close only while the form equals its starting values, and nothing closes
// it while a save runs.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/goals/domain/entities/goal_entities.h"

#include <QCoroTask>
#include <QDate>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace verdane {

class AppAdaptiveSelectorTile;
class AppFormSubmitButton;
class AppValidatedField;
class GoalController;
class GoalFormTextField;
class ProviderContainer;
struct GoalFormHooks;

struct GoalFormStart {
    QString name;
    QString description;
    std::optional<QDateTime> deadline;
    QList<int> seedIds;
    QStringList customSeedIds;
};

struct GoalFormKind {
    QString key;  // "add-goal" or "edit-goal"
    QString title;
    QString submitLabel;
    bool deadlineRequired = true;
    int width = 560;
};

class GoalFormDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    GoalFormTextField* nameField() const { return name_; }
    GoalFormTextField* descriptionField() const { return description_; }
    AppAdaptiveSelectorTile* deadlineTile() const { return deadlineTile_; }
    AppAdaptiveSelectorTile* seedTile() const { return seedTile_; }
    AppAdaptiveSelectorTile* customSeedTile() const { return customSeedTile_; }
    AppFormSubmitButton* submitButton() const { return submit_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The text of the error banner, or empty while none is shown.
    QString bannerText() const;

    const std::optional<QDateTime>& selectedDeadline() const { return deadline_; }
    const QList<int>& selectedSeedIds() const { return seedIds_; }
    const QStringList& selectedCustomSeedIds() const { return customSeedIds_; }
    void setSelectedDeadline(QDate day);
    void setSelectedSeedIds(QList<int> ids);
    void setSelectedCustomSeedIds(QStringList ids);

    bool ready() const;
    bool submitting() const { return submitting_; }
    virtual bool hasUnsavedChanges() const = 0;

    QString trimmedName() const;
    // The trimmed description, or none when it trims to empty.
    std::optional<QString> trimmedDescription() const;

protected:
    struct Parts;
    GoalFormDialog(ProviderContainer& container, GoalFormKind kind, GoalFormStart start, QWidget* context);
    GoalFormDialog(ProviderContainer& container, GoalFormKind kind, GoalFormStart start, QWidget* context,
                   std::shared_ptr<Parts> parts);
    ~GoalFormDialog() override;

    // The save this form runs: true when the controller saved it.
    virtual std::function<QCoro::Task<bool>()> saveAction(std::shared_ptr<GoalController> controller) = 0;
    // The day the deadline picker opens on.
    virtual QDate initialPickerDay(QDate today) const = 0;

private:
    static std::shared_ptr<Parts> makeParts(QWidget* context, const GoalFormKind& kind, const GoalFormStart& start);
    static AppAdaptiveAlertDialogParams paramsOf(const Parts& parts, const GoalFormKind& kind);
    bool validate();
    QCoro::Task<> submit();
    QCoro::Task<> selectDeadline();
    QCoro::Task<> selectPredefinedSeeds();
    QCoro::Task<> selectCustomSeeds();
    void showSubmissionError(std::exception_ptr error);
    void dismissDialog();
    void sync();

    ProviderContainer& container_;
    std::shared_ptr<GoalController> controller_;
    GoalFormKind kind_;
    std::shared_ptr<Parts> parts_;
    GoalFormTextField* name_ = nullptr;
    GoalFormTextField* description_ = nullptr;
    AppAdaptiveSelectorTile* deadlineTile_ = nullptr;
    QLabel* deadlineText_ = nullptr;
    AppValidatedField* deadlineCheck_ = nullptr;
    AppAdaptiveSelectorTile* seedTile_ = nullptr;
    QLabel* seedText_ = nullptr;
    AppAdaptiveSelectorTile* customSeedTile_ = nullptr;
    QLabel* customSeedText_ = nullptr;
    QPushButton* cancel_ = nullptr;
    AppFormSubmitButton* submit_ = nullptr;
    QVBoxLayout* banner_ = nullptr;

    std::optional<QDateTime> deadline_;
    QList<int> seedIds_;
    QStringList customSeedIds_;
    bool submitAttempted_ = false;
    bool submitting_ = false;
    bool dismissing_ = false;
    std::exception_ptr submissionError_;
};

}  // namespace verdane
