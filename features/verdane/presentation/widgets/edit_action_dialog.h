#pragma once
// Changes one existing action: its texts, type, rank, seeds, goals and
// images. The save is the action controller's `editAction` (a queued draft is
// rewritten in the offline queue, any other action updated on the service);
// the dialog shows how it ended. Answers true after a save.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/verdane/application/action_edit.h"
#include "features/verdane/domain/entities/verdane_entities.h"
#include "features/verdane/domain/entities/verdane_requests.h"
#include "features/verdane/presentation/widgets/action_form_rules.h"

#include <QCoroTask>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace verdane {

class ActionFormBody;
class AppWrapLayout;
class AppFormSubmitButton;
class ImageEditWidget;
class ProviderContainer;

class EditActionDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    EditActionDialog(ProviderContainer& container, domain::ActionEntity action, QWidget* context);

    ActionFormBody* body() const { return body_; }
    ImageEditWidget* images() const { return images_; }
    AppFormSubmitButton* submitButton() const { return submit_; }
    QPushButton* cancelButton() const { return cancel_; }
    const QStringList& keptLocalImages() const { return keptLocalImages_; }
    void removeLocalImage(const QString& path);
    bool submitting() const { return submitting_; }
    bool ready() const;
    ActionFormValues values() const;
    bool hasUnsavedChanges() const;
    QString bannerText() const;

    QCoro::Task<> submitUpdate();

private:
    struct Parts;
    static Parts makeParts(ProviderContainer& container, const domain::ActionEntity& action, QWidget* context);
    EditActionDialog(ProviderContainer& container, domain::ActionEntity action, QWidget* context, Parts parts);
    bool validate();
    void dismiss(std::optional<bool> result);
    void showBanner(std::exception_ptr error, std::optional<QString> message);
    void rebuildLocalImages();
    void sync();
    domain::UpdateActionRequest baseRequest() const;
    ActionEdit edit() const;
    void showOutcome(const ActionEditOutcome& outcome);

    ProviderContainer& container_;
    domain::ActionEntity action_;
    ActionFormBody* body_ = nullptr;
    ImageEditWidget* images_ = nullptr;
    QWidget* localImages_ = nullptr;
    AppWrapLayout* localWrap_ = nullptr;
    QStringList keptLocalImages_;
    QPushButton* cancel_ = nullptr;
    AppFormSubmitButton* submit_ = nullptr;
    QWidget* submitSpinner_ = nullptr;
    QVBoxLayout* banner_ = nullptr;
    bool submitting_ = false;
    bool dismissing_ = false;
    bool hasError_ = false;
    QString bannerText_;
};

// Shows the edit dialog over `context`'s window; true after a save.
QCoro::Task<bool> showEditActionDialog(QWidget* context, ProviderContainer& container, domain::ActionEntity action);

}  // namespace verdane
