#pragma once
// An edit of one existing action, as the edit dialog hands it to the action
// controller (`ActionController::editAction`), and how the edit ended.
#include "core/error/app_exceptions.h"
#include "core/error/failure.h"
#include "features/verdane/domain/entities/verdane_entities.h"
#include "features/verdane/domain/entities/verdane_requests.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace verdane {

struct ActionEdit {
    // The action as the dialog opened it.
    domain::ActionEntity action;
    // The form's fields; `imageNames` holds the service images the form kept.
    domain::UpdateActionRequest request;
    QString description;  // trimmed
    QString partnerText;  // trimmed
    // Files picked in the form, to upload (or to copy, for a queued draft).
    QStringList newImages;
    // The device copies of a queued draft's images that the form kept.
    QStringList keptLocalImages;
};

struct ActionEditOutcome {
    bool saved = false;
    // What ended the edit when it failed before the update answered: an upload,
    // a refusal of the offline queue (ActionEditQueueRefusal), a changed account.
    std::exception_ptr error;
    // The error is the upload's: the new images did not all reach the service.
    bool uploadFailed = false;
    // The controller's recorded failure of an update that was not saved.
    std::optional<Failure> failure;
    // Uploads of a failed edit that could not be deleted from the service again.
    int uploadsLeft = 0;
    // Images taken out by a saved edit that the service still holds.
    int oldImagesLeft = 0;
};

// A refusal of the offline queue, in words the user can read.
class ActionEditQueueRefusal : public AppException {
public:
    using AppException::AppException;
};

// The text of ActionEditQueueRefusal when a queued record's images went to
// the service while its edit was open.
inline const QString actionEditImagesSyncedText =
    QStringLiteral("记录的图片已在后台同步，请保留当前输入并刷新记录后编辑");

}  // namespace verdane
