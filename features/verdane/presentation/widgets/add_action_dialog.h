#pragma once
// The form in which the user records one action: content, description,
// seed partner, type, rank, seeds, goals and up to three images. Saving is
// the create callback's work (the home page gives each new action its id and
// keeps device copies of the images); the dialog builds the request, runs
// the callback as a form submission of the action controller and shows what
// went wrong, keeping every entry. It answers the saved request, or nothing.
// A tap outside or Escape closes it only while nothing was entered.
#include "core/platform/owned_tasks.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/verdane/domain/entities/verdane_requests.h"

#include <QCoroTask>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace verdane {

class ActionFormBody;
class AppFormSubmitButton;
class ImageSelectionWidget;
class ProviderContainer;

class AddActionDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    // Answers true when the action was saved.
    using CreateCallback = std::function<QCoro::Task<bool>(domain::CreateActionRequest, QStringList images)>;
    using Saved = std::shared_ptr<std::optional<domain::CreateActionRequest>>;

    AddActionDialog(ProviderContainer& container, CreateCallback onCreate, Saved saved, QWidget* context);

    ActionFormBody* body() const { return body_; }
    ImageSelectionWidget* images() const { return images_; }
    AppFormSubmitButton* submitButton() const { return submit_; }
    QPushButton* cancelButton() const { return cancel_; }
    bool submitting() const { return submitting_; }
    bool hasUnsavedChanges() const;
    // The banner's text, or empty while none is shown.
    QString bannerText() const;
    // The request the entries make now.
    domain::CreateActionRequest buildRequest() const;

    QCoro::Task<> submitAction();
    // The AI draft of the content; only while its plugin is on and an assist is given.
    QCoro::Task<> runAiAssist();
    QToolButton* aiAssistButton() const { return aiButton_; }
    // The AI error text shown, or empty.
    QString aiErrorText() const;
    bool aiRunning() const { return aiRunning_; }

private:
    struct Parts;
    void addAiAssist();
    static Parts makeParts(ProviderContainer& container, QWidget* context);
    AddActionDialog(ProviderContainer& container, CreateCallback onCreate, Saved saved, QWidget* context, Parts parts);
    bool validate();
    void dismiss(bool saved);
    void showSubmissionError(std::exception_ptr error, std::optional<QString> message = std::nullopt);
    void sync();

    CreateCallback onCreate_;
    Saved saved_;
    ActionFormBody* body_ = nullptr;
    ImageSelectionWidget* images_ = nullptr;
    QPushButton* cancel_ = nullptr;
    AppFormSubmitButton* submit_ = nullptr;
    QWidget* submitSpinner_ = nullptr;
    QVBoxLayout* banner_ = nullptr;
    bool submitting_ = false;
    bool dismissing_ = false;
    bool hasError_ = false;
    QToolButton* aiButton_ = nullptr;
    QLabel* aiError_ = nullptr;
    bool aiRunning_ = false;
    ProviderContainer& container_;
    OwnedTasks tasks_;
};

// Shows the add action dialog over `context`'s window; the saved request, or
// nothing when it closed without saving.
QCoro::Task<std::optional<domain::CreateActionRequest>> showAddActionDialog(QWidget* context,
                                                                            ProviderContainer& container,
                                                                            AddActionDialog::CreateCallback onCreate);

}  // namespace verdane
