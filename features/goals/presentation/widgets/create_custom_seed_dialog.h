#pragma once
// Defines a seed pair of the user's own: a name and, optionally, its
// opposite. Creates it through the custom seed controller and closes on
// success; a failure stays in the dialog's banner with both texts kept.
#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include <QCoroTask>

#include <exception>
#include <memory>

class QLineEdit;
class QVBoxLayout;

namespace verdane {

class AppFormSubmitButton;
class AppValidatedField;
class CustomSeedController;
struct GoalFormHooks;
class ProviderContainer;

class CreateCustomSeedDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    CreateCustomSeedDialog(ProviderContainer& container, QWidget* context);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* antonymField() const { return antonym_; }
    AppFormSubmitButton* submitButton() const { return submit_; }
    // The text of the error banner, or empty while none is shown.
    QString bannerText() const;
    bool ready() const;

private:
    struct Parts;
    static Parts makeParts(QWidget* context);
    static AppAdaptiveAlertDialogParams paramsOf(const Parts& parts);
    CreateCustomSeedDialog(ProviderContainer& container, QWidget* context, Parts parts);
    bool validate();
    QCoro::Task<> createCustomSeed();
    void showSubmissionError(std::exception_ptr error);
    void sync();

    std::shared_ptr<CustomSeedController> controller_;
    QWidget* form_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* antonym_ = nullptr;
    AppValidatedField* nameCheck_ = nullptr;
    AppValidatedField* antonymCheck_ = nullptr;
    QPushButton* cancel_ = nullptr;
    AppFormSubmitButton* submit_ = nullptr;
    QVBoxLayout* banner_ = nullptr;
    bool autovalidate_ = false;
    std::exception_ptr submissionError_;
    std::shared_ptr<GoalFormHooks> hooks_;
};

}  // namespace verdane
