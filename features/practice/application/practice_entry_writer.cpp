/*
 * Carries a composed practice entry to one of two ends, a draft in the offline queue or a durable
 * append to the service, with the checks and image steps that come before. Images move through the
 * shared content in stages: picked, then kept as local copies, then uploaded and known by name.
 * Each step copies the pointers it needs into its coroutine frame before it first suspends and
 * reads no member afterwards, so a suspended step does not depend on the writer staying alive.
 */
#include "features/practice/application/practice_entry_writer.h"

#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api.h"
#include "core/network/media/media_providers.h"
#include "core/network/upload/file_api_service.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/domain/offline_image_copies.h"
#include "features/offline_records/domain/offline_record_queue.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/verdane_providers.h"

#include <QSet>

namespace verdane {

std::shared_ptr<PracticeEntryWriter> PracticeEntryWriter::forAccount(ProviderContainer& container) {
    const std::shared_ptr<OfflineRecordQueue> queue = container.read(offlineRecordQueueProvider);
    const std::shared_ptr<OfflineImageCopies> images = container.read(offlineImageCopiesProvider);
    // Tested here once, since the other methods use the queue and the image copies without a null
    // check.
    if (!queue || !images) {
        throw UserApi::signedOut();
    }
    return std::make_shared<PracticeEntryWriter>(container, container.read(practiceRepositoryProvider), queue, images,
                                                 container.read(fileApiServiceProvider));
}

PracticeEntryWriter::PracticeEntryWriter(ProviderContainer& container, std::shared_ptr<PracticeRepository> repository,
                                         std::shared_ptr<OfflineRecordQueue> queue,
                                         std::shared_ptr<OfflineImageCopies> images,
                                         std::shared_ptr<FileApiService> files)
    : container_(&container),
      repository_(std::move(repository)),
      queue_(std::move(queue)),
      images_(std::move(images)),
      files_(std::move(files)) {}

QCoro::Task<> PracticeEntryWriter::checkNoOtherLocalEntry(QString entryId, QString occurrenceId) {
    const std::shared_ptr<OfflineRecordQueue> queue = queue_;
    auto listing = queue->list();
    const std::vector<OfflineOperation> queued = co_await std::move(listing);
    for (const OfflineOperation& operation : queued) {
        // The entry's own operation is passed over, so editing a queued entry does not collide
        // with itself: with entry A queued for occurrence 7, saving A again passes while saving B
        // for 7 throws.
        if (operation.entityType == OfflineEntityType::practiceEntry && operation.recordId != entryId &&
            practice_json::textForm(operation.payload(), "occurrenceId") == occurrenceId) {
            throw UserApiException(practiceDuplicateLocalEntryMessage);
        }
    }
}

QCoro::Task<> PracticeEntryWriter::keepPickedImages(std::shared_ptr<PracticeEntryContent> content) {
    const std::shared_ptr<OfflineImageCopies> images = images_;
    for (std::size_t i = 0; i < content->actions.size(); ++i) {
        if (content->actions[i].pickedImages.isEmpty()) {
            continue;
        }
        auto retaining = images->retain(content->actions[i].pickedImages);
        const QStringList copies = co_await std::move(retaining);
        // The picks are cleared only once their copies are listed, so a failed copy leaves this
        // card's picks for another try, and a second run skips the cards already done.
        content->actions[i].localImagePaths += copies;
        content->actions[i].pickedImages.clear();
    }
}

QCoro::Task<> PracticeEntryWriter::dropKeptImages(QStringList copies) {
    const std::shared_ptr<OfflineImageCopies> images = images_;
    auto removing = images->remove(std::move(copies));
    co_await std::move(removing);
}

QCoro::Task<> PracticeEntryWriter::uploadLocalImages(std::shared_ptr<PracticeEntryContent> content) {
    const std::shared_ptr<FileApiService> files = files_;
    const QString userId = queue_->userId();
    for (std::size_t i = 0; i < content->actions.size(); ++i) {
        while (!content->actions[i].localImagePaths.isEmpty()) {
            const QString path = content->actions[i].localImagePaths.front();
            auto uploading = files->uploadActionImage(path, nullptr, userId);
            const FileUploadResponse uploaded = co_await std::move(uploading);
            // The name is added and the path removed only after the upload has succeeded. With
            // three paths and a failure on the second, one name and two paths remain, and another
            // run starts at the second without sending the first again.
            content->actions[i].imageNames.push_back(uploaded.objectName);
            content->actions[i].localImagePaths.removeFirst();
        }
    }
}

QCoro::Task<> PracticeEntryWriter::checkReferencesSynced(PracticeEntryContent content) {
    const std::shared_ptr<OfflineRecordQueue> queue = queue_;
    auto listing = queue->list();
    const std::vector<OfflineOperation> queued = co_await std::move(listing);
    QSet<QString> queuedIds;
    for (const OfflineOperation& operation : queued) {
        // Operations of every type count here, since the references can be goals, actions or
        // commitments and are matched by record id alone.
        queuedIds.insert(operation.recordId);
    }
    for (const QString& id : practiceEntryDependencyIds(content)) {
        if (queuedIds.contains(id)) {
            throw UserApiException(practiceUnsyncedReferenceMessage);
        }
    }
}

QCoro::Task<> PracticeEntryWriter::queue(PracticeEntryContent content, PracticeProjectionSource source,
                                         std::optional<OfflineOperation> local, qint64 now) {
    const std::shared_ptr<OfflineRecordQueue> queue = queue_;
    ProviderContainer* container = container_;
    const auto alive = guardOf(container);
    const std::shared_ptr<ActionController> actions = container->read(actionControllerProvider);
    // The queue's account replaces whatever the caller put in the source, and must be set before
    // the projection is built from it.
    source.userId = queue->userId();
    const Json payload = practiceEntryPayload(content, now);
    const Json projection = practiceEntryProjection(payload, content, source);
    OfflineDraftOptions options;
    options.attachments = practiceEntryAttachments(content);
    options.dependencyIds = practiceEntryDependencyIds(content);
    // The settings below hang on `local`: a new entry has both flags false and no expected
    // payload, while an edit must find its operation still queued and unchanged.
    options.requireExisting = local.has_value();
    // An entry the service refused for good is revised by its edit and queued anew.
    options.reviseRefused = local.has_value();
    if (local) {
        options.expectedPayloadJson = local->payloadJson;
    }
    auto saving = queue->saveDraft(payload, projection, content.entryId, OfflineEntityType::practiceEntry, options);
    co_await std::move(saving);
    // The container is a raw pointer and may have gone during the save. The draft is stored by
    // then, so stopping here skips only the renewal of what is shown.
    if (!alive) {
        co_return;
    }
    container->invalidate(practiceEntriesProvider);
    auto reloading = actions->reloadLocalData();
    co_await std::move(reloading);
}

QCoro::Task<> PracticeEntryWriter::sendAppend(QString entryId, qint64 version, QString requestId, Json body) {
    const std::shared_ptr<PracticeRepository> repository = repository_;
    ProviderContainer* container = container_;
    const auto alive = guardOf(container);
    // The request id comes from the caller, so a repeat of the same append can carry the same id.
    auto sending = repository->durableRequest(
        QStringLiteral("POST"), QStringLiteral("/practice/entries/") + apiPathSegment(entryId) + QStringLiteral("/records"),
        requestId, std::move(body), version);
    co_await std::move(sending);
    // Reached only when the request did not throw, so a failed append does not invalidate the
    // remote entries.
    if (alive) {
        container->invalidate(practiceRemoteEntriesProvider);
    }
}

}  // namespace verdane
