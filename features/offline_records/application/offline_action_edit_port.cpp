/*
 * Passes the edit dialog's lookups and saves to the queued drafts, and its image files to the
 * image store under the drafts' user id. Work starts in the drafts or the store and is then
 * awaited, so an exception thrown there reaches the caller through the returned task.
 */
#include "features/offline_records/application/offline_action_edit_port.h"

#include "features/offline_records/infrastructure/offline_image_store.h"
#include "features/offline_records/infrastructure/offline_record_drafts.h"

namespace verdane {

OfflineActionEditPort::OfflineActionEditPort(std::shared_ptr<OfflineRecordDrafts> drafts)
    : drafts_(std::move(drafts)) {}

QCoro::Task<std::optional<ActionEditOfflinePort::Owner>> OfflineActionEditPort::ownerOf(QString actionId) {
    // The local copy keeps the drafts alive through the wait, even if the port is destroyed
    // meanwhile.
    const std::shared_ptr<OfflineRecordDrafts> drafts = drafts_;
    auto finding = drafts->editableOwner(std::move(actionId));
    const std::optional<OfflineOperation> owner = co_await std::move(finding);
    if (!owner) {
        co_return std::nullopt;
    }
    co_return Owner{owner->attachments};
}

QCoro::Task<QStringList> OfflineActionEditPort::retain(QStringList files) {
    // The user id is read before the wait, and the port is not touched after it.
    auto retaining = OfflineImageStore::retain(drafts_->userId(), std::move(files));
    co_return co_await std::move(retaining);
}

QCoro::Task<> OfflineActionEditPort::remove(QStringList paths) {
    auto removing = OfflineImageStore::remove(drafts_->userId(), std::move(paths));
    co_await std::move(removing);
}

QCoro::Task<> OfflineActionEditPort::updateAction(domain::UpdateActionRequest request) {
    const std::shared_ptr<OfflineRecordDrafts> drafts = drafts_;
    auto updating = drafts->updateAction(std::move(request));
    co_await std::move(updating);
}

}  // namespace verdane
