// The controller's edit of one action: a queued draft is rewritten in the
// offline queue, any other action is updated on the service with its new
// images uploaded first.
#include "core/diagnostics/diagnostic_store.h"
#include "core/di/provider.h"
#include "core/network/media/media_providers.h"
#include "core/network/upload/action_image_upload_rollback_exception.h"
#include "core/network/upload/file_api_service.h"
#include "features/auth/application/auth_providers.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/action_edit_offline_port.h"
#include "features/verdane/application/action_update_outcome.h"
#include "features/verdane/application/verdane_failure_text.h"

namespace verdane {
namespace {

// Runs a call of the offline queue, turning its refusals into the edit's own kind.
template <typename T>
QCoro::Task<T> actionEditThroughQueue(QCoro::Task<T> call) {
    // Only the message is carried over: whatever AppException the queue throws, callers see
    // ActionEditQueueRefusal. Exceptions of other kinds pass through unchanged.
    try {
        co_return co_await std::move(call);
    } catch (const AppException& refused) {
        throw ActionEditQueueRefusal(refused.message());
    }
}

// Overload resolution prefers this plain function over the template for queue calls that yield no
// value.
QCoro::Task<> actionEditThroughQueue(QCoro::Task<> call) {
    try {
        co_await std::move(call);
    } catch (const AppException& refused) {
        throw ActionEditQueueRefusal(refused.message());
    }
}

// Deletes uploads again; how many the service still holds (all of them when the deletion failed).
QCoro::Task<int> actionEditDeleteImages(std::shared_ptr<FileApiService> files, QStringList names) {
    // Callers may pass an empty list, for instance when an edit added or removed no images; no
    // request is made then.
    if (names.isEmpty()) {
        co_return 0;
    }
    try {
        auto deleting = files->deleteActionImages(names);
        const QStringList left = co_await std::move(deleting);
        co_return int(left.size());
    } catch (...) {
        // After a throw nobody knows which names went, so all count as left: three names and a
        // failed call give 3.
        co_return int(names.size());
    }
}

}  // namespace

// `owner` is the id read when the operation began; the current id is read afresh here. Call it
// only on a controller known to be alive, since it reaches into `container_`.
bool ActionController::outlivedBy(const QString& owner) const {
    return *container_.read(currentUserIdProvider) != owner;
}

QCoro::Task<ActionEditOutcome> ActionController::editAction(ActionEdit edit) {
    const auto self = guardOf(this);
    // Read before the first suspension, so that a change of account during any later wait can be
    // noticed by comparison.
    const QString owner = *container_.read(currentUserIdProvider);
    const std::shared_ptr<ActionEditOfflinePort> offline = container_.read(actionEditOfflinePortProvider);
    ActionEditOutcome outcome;
    std::optional<ActionEditOfflinePort::Owner> queued;
    try {
        if (offline) {
            auto finding = actionEditThroughQueue(offline->ownerOf(edit.action.id));
            queued = co_await std::move(finding);
            if (!self || self->outlivedBy(owner)) {
                throw UnauthorizedException(verdaneAccountChangedText);
            }
        }
        // An edit opened with device copies [a, b] is valid only while the queue still holds
        // exactly [a, b] for this action. No draft, or a different list, ends the edit with a
        // refusal. An edit opened without device copies skips this test.
        if (!edit.action.localImagePaths.isEmpty() && (!queued || queued->attachments != edit.action.localImagePaths)) {
            // The queued images went to the service meanwhile.
            throw ActionEditQueueRefusal(actionEditImagesSyncedText);
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    if (outcome.error) {
        co_return outcome;
    }
    // The queue's answer picks the path, not the form. The controller is still alive here: either
    // nothing was awaited, or the guard was checked after the wait.
    if (queued) {
        auto rewriting = editQueuedAction(std::move(edit), offline, owner);
        co_return co_await std::move(rewriting);
    }
    auto updating = editOnlineAction(std::move(edit), owner);
    co_return co_await std::move(updating);
}

QCoro::Task<ActionEditOutcome> ActionController::editQueuedAction(ActionEdit edit,
                                                                  std::shared_ptr<ActionEditOfflinePort> offline,
                                                                  QString owner) {
    const auto self = guardOf(this);
    ActionEditOutcome outcome;
    QStringList copies;
    try {
        auto retaining = actionEditThroughQueue(offline->retain(edit.newImages));
        copies = co_await std::move(retaining);
        // The wait for the copies may have outlasted the account or the controller. Checking
        // before the rewrite keeps the edit out of another account's session.
        if (!self || self->outlivedBy(owner)) {
            throw UnauthorizedException(verdaneAccountChangedText);
        }
        domain::UpdateActionRequest request = edit.request;
        // Empty texts stay empty, so they replace the draft's.
        request.description = edit.description;
        request.seedPartner = edit.partnerText;
        // The list replaces the draft's images: kept [a] plus new copies [b, c] gives [a, b, c],
        // and a copy the form dropped is simply absent.
        request.localImagePaths = edit.keptLocalImages + copies;
        auto rewriting = actionEditThroughQueue(offline->updateAction(request));
        co_await std::move(rewriting);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    // A coroutine cannot await inside a catch handler, so the error is stored first and the
    // clean-up happens here. Only the copies made by this edit are removed; the draft's own stay.
    if (outcome.error) {
        if (!copies.isEmpty()) {
            auto removing = offline->remove(copies);
            co_await std::move(removing);
        }
        co_return outcome;
    }
    // The draft is already rewritten, so the edit counts as saved even when the controller is gone
    // and there is nothing left to show it in.
    if (self) {
        auto reloading = self->reloadLocalData();
        co_await std::move(reloading);
    }
    outcome.saved = true;
    co_return outcome;
}

QCoro::Task<ActionEditOutcome> ActionController::editOnlineAction(ActionEdit edit, QString owner) {
    const auto self = guardOf(this);
    // Both services are held locally, so the steps after a wait need not go through the controller
    // to reach them.
    const std::shared_ptr<FileApiService> files = container_.read(fileApiServiceProvider);
    const std::shared_ptr<DiagnosticStore> diagnostics = container_.read(diagnosticStoreProvider);
    ActionEditOutcome outcome;
    QStringList uploaded;
    // The uploads are deleted again with the session that made them, never another account's.
    bool sameAccount = true;
    try {
        if (!edit.newImages.isEmpty()) {
            auto uploading = files->uploadActionImages(edit.newImages);
            const QList<FileUploadResponse> responses = co_await std::move(uploading);
            for (const FileUploadResponse& response : responses) {
                uploaded.append(response.objectName);
            }
            if (!self || self->outlivedBy(owner)) {
                // Also set when the controller is gone; it makes the clean-up at the end skip
                // these uploads.
                sameAccount = false;
                throw UnauthorizedException(verdaneAccountChangedText);
            }
        }
        domain::UpdateActionRequest request = edit.request;
        // Kept service images come first: kept [a] and uploaded [x] send [a, x].
        request.imageNames = edit.request.imageNames + uploaded;
        // Unlike in a queued draft, an empty text does not overwrite here: the request keeps the
        // value it came with.
        if (!edit.description.isEmpty()) {
            request.description = edit.description;
        }
        if (!edit.partnerText.isEmpty()) {
            request.seedPartner = edit.partnerText;
        }
        // Taken before the update is sent, so that the outcome check below can tell when this
        // update began.
        const QDateTime updateStarted = QDateTime::currentDateTimeUtc();
        auto updating = self->updateAction(request);
        outcome.saved = co_await std::move(updating);
        if (!self) {
            // Gone meanwhile: uploads of an update that did not go through are left to the service's own clean-up.
            co_return outcome;
        }
        if (!outcome.saved) {
            // updateAction answers a failure with false and records the reason in the state, so it
            // is copied from there.
            outcome.failure = self->state().failure;
            // With an unknown outcome the action may already refer to the new images, so they are
            // deleted only after a definite failure.
            if (!actionUpdateOutcomeUnknown(outcome.failure, diagnostics.get(), updateStarted)) {
                auto cleaning = actionEditDeleteImages(files, uploaded);
                outcome.uploadsLeft = co_await std::move(cleaning);
            }
            co_return outcome;
        }
        QStringList removed;
        // Compares the images at opening with those just saved: [a, b] against [a, x] leaves b to
        // delete. This runs only after the save, so a refused update costs the action none of its
        // images.
        for (const QString& name : edit.action.imageNames) {
            if (!request.imageNames.contains(name)) {
                removed.append(name);
            }
        }
        auto deleting = actionEditDeleteImages(files, removed);
        outcome.oldImagesLeft = co_await std::move(deleting);
        co_return outcome;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    QStringList toClean = uploaded;
    try {
        // Rethrown only to learn its type; the outcome already holds the error.
        std::rethrow_exception(outcome.error);
    } catch (const ActionImageUploadRollbackException& rollback) {
        outcome.uploadFailed = true;
        // When the upload itself threw, `uploaded` is still empty, so the names its own rollback
        // could not delete come from the exception.
        for (const QString& name : rollback.remainingObjectNames()) {
            if (!toClean.contains(name)) {
                toClean.append(name);
            }
        }
    } catch (...) {
    }
    // Images of a saved action are in use and must stay, even if a later step threw.
    if (!outcome.saved && sameAccount) {
        auto cleaning = actionEditDeleteImages(files, toClean);
        outcome.uploadsLeft = co_await std::move(cleaning);
    }
    co_return outcome;
}

}  // namespace verdane
