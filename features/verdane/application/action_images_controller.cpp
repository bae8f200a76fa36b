/*
 * Keeps a form's image list within its limit and holds the temporary files behind the picked part.
 * A pick runs the picker, the image service and the decode check file by file, collects the
 * results locally and publishes them in one state update. Each coroutine takes a guard on the
 * controller and checks it after waiting, because the form can close in between. Removing a picked
 * image, or destroying the controller, hands its file to the image service for cleanup.
 */
#include "features/verdane/application/action_images_controller.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/error/app_exceptions.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/image_service.h"
#include "core/network/media/image_file_cache_service.h"
#include "core/network/media/media_providers.h"
#include "features/verdane/application/action_image_check.h"

#include <QTimer>

namespace verdane {

// The kept names are taken whole even when they exceed maxImages; room() then stays 0 until enough
// of them are removed.
ActionImagesController::ActionImagesController(ProviderContainer& container, QStringList keptNames, int maxImages)
    : StateNotifier(ActionImagesState{.keptNames = std::move(keptNames)}),
      container_(container),
      images_(container.read(imageServiceProvider)),
      maxImages_(maxImages) {}

ActionImagesController::~ActionImagesController() {
    const QStringList picked = state().added;
    if (!picked.isEmpty()) {
        // After this task: a save that is handing the files on has read them by then.
        const std::shared_ptr<ImageService> images = images_;
        // The lambda owns the service and a copy of the list, since the controller is gone when it
        // runs.
        QTimer::singleShot(0, [images, picked] { images->cleanupTempFiles(picked); });
    }
}

// Publishes the whole map at the end, so keptFiles stays unset while reading and becomes an empty
// map when there are no names. It walks a copy of the names: one removed meanwhile can still get
// an entry.
QCoro::Task<> ActionImagesController::loadKeptFiles() {
    const auto self = guardOf(this);
    QMap<QString, QString> files;
    const QStringList names = state().keptNames;
    if (!names.isEmpty()) {
        const std::shared_ptr<ImageFileCacheService> cache = container_.read(imageFileCacheServiceProvider);
        for (const QString& name : names) {
            auto fetching = cache->getImageFile(name);
            const std::optional<QString> file = co_await std::move(fetching);
            if (!self) {
                co_return;
            }
            if (file) {
                files.insert(name, *file);
            }
        }
    }
    update([&](ActionImagesState& s) { s.keptFiles = std::move(files); });
}

QCoro::Task<bool> ActionImagesController::pick() {
    // processing is set before the first wait, so a second call during a running pick ends here.
    if (state().processing || room() == 0) {
        co_return false;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<ImageService> images = images_;
    update([](ActionImagesState& s) {
        s.processing = true;
        s.failure.reset();
    });
    std::optional<ActionImagesFailure> failure;
    QStringList processed;
    try {
        auto picking = images->pickMultipleFromGallery(room());
        const QStringList picked = co_await std::move(picking);
        if (!self) {
            co_return false;
        }
        for (const QString& file : picked) {
            try {
                auto processing = images->processImage(file);
                QString ready = co_await std::move(processing);
                auto checking = ensureActionImageDecodes(ready);
                co_await std::move(checking);
                processed.append(ready);
            } catch (...) {
                failure = ActionImagesFailure{ActionImagesFailure::Stage::processing, std::current_exception()};
                // Throwing the stored error again is how its type is told: only a
                // ProcessingException also cleans up the picked file itself.
                try {
                    std::rethrow_exception(failure->error);
                } catch (const ProcessingException&) {
                    images->cleanupTempFile(file);
                } catch (...) {
                }
                // Nothing of this pick joins; copies already made go too.
                images->cleanupTempFiles(processed);
                processed.clear();
            }
            if (!self) {
                co_return false;
            }
            if (failure) {
                break;
            }
        }
    } catch (...) {
        // Errors of single files are caught inside the loop, so one that arrives here is recorded
        // as the picker's.
        failure = ActionImagesFailure{ActionImagesFailure::Stage::picking, std::current_exception()};
    }
    if (!self) {
        co_return false;
    }
    // The room may have shrunk while the files were processed.
    const int room = self->room();
    // With room 1 and files a and b, mid(1) deletes b and mid(0, 1) adds a. After a refused file
    // the list is empty and neither call does anything.
    images->cleanupTempFiles(processed.mid(room));
    self->update([&](ActionImagesState& s) {
        s.added.append(processed.mid(0, room));
        s.processing = false;
        s.failure = std::move(failure);
    });
    co_return true;
}

void ActionImagesController::removeAdded(int index) {
    if (index < 0 || index >= state().added.size()) {
        return;
    }
    const QString removed = state().added[index];
    // The entry leaves the state before its file is deleted, so the state does not list a path
    // whose file is gone.
    update([index](ActionImagesState& s) { s.added.removeAt(index); });
    images_->cleanupTempFile(removed);
}

// Only drops the name, which frees room; the uploaded image and its keptFiles entry stay.
void ActionImagesController::removeKept(const QString& objectName) {
    if (!state().keptNames.contains(objectName)) {
        return;
    }
    update([&](ActionImagesState& s) { s.keptNames.removeAll(objectName); });
}

}  // namespace verdane
