#pragma once
// The writes of the practice entry composer for the signed-in account. A new
// entry, or an edit of one still in the offline queue, goes into the queue as
// one practice-entry operation; records for an entry the service holds go to
// it as one durable append. The composer owns the steps' order and its drafts:
// the steps that change drafts (image copies, uploads) change the shared
// content they are given, so what was done stays done when a later step fails.
#include "core/di/provider.h"
#include "features/offline_records/domain/offline_operation.h"
#include "features/practice/domain/practice_entry_wire.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace verdane {

class FileApiService;
class OfflineImageCopies;
class OfflineRecordQueue;
class PracticeRepository;

inline const QString practiceDuplicateLocalEntryMessage = QStringLiteral("这次安排已有本地记录，请继续编辑原记录");
inline const QString practiceUnsyncedReferenceMessage =
    QStringLiteral("追加到已同步练习前，请先同步引用的本地目标、行为或承诺");

class PracticeEntryWriter {
public:
    // The writer of the signed-in account; UserApiException "请先登录" without one.
    static std::shared_ptr<PracticeEntryWriter> forAccount(ProviderContainer& container);

    PracticeEntryWriter(ProviderContainer& container, std::shared_ptr<PracticeRepository> repository,
                        std::shared_ptr<OfflineRecordQueue> queue, std::shared_ptr<OfflineImageCopies> images,
                        std::shared_ptr<FileApiService> files);

    // Fails with the duplicate text when another queued practice entry records `occurrenceId`.
    QCoro::Task<> checkNoOtherLocalEntry(QString entryId, QString occurrenceId);
    // Copies each card's picked images into the offline image folder: their paths
    // join the card's localImagePaths and its picked images are cleared.
    QCoro::Task<> keepPickedImages(std::shared_ptr<PracticeEntryContent> content);
    // Deletes copies that keepPickedImages made.
    QCoro::Task<> dropKeptImages(QStringList copies);
    // Uploads every local image of the cards one after another, each moving from
    // localImagePaths to imageNames as it succeeds; the first failure stops.
    QCoro::Task<> uploadLocalImages(std::shared_ptr<PracticeEntryContent> content);
    // Fails with the unsynced-references text when a goal, a linked action or a
    // linked commitment of the content is still in the offline queue.
    QCoro::Task<> checkReferencesSynced(PracticeEntryContent content);
    // Saves the entry as a queued operation (an edit of `local` only while it is
    // as it was when the composer opened), then renews the entries and the home's local records.
    QCoro::Task<> queue(PracticeEntryContent content, PracticeProjectionSource source,
                        std::optional<OfflineOperation> local, qint64 now);
    // POST "/practice/entries/<entryId>/records" as a durable request; then renews the remote entries.
    QCoro::Task<> sendAppend(QString entryId, qint64 version, QString requestId, Json body);

private:
    ProviderContainer* container_ = nullptr;
    std::shared_ptr<PracticeRepository> repository_;
    std::shared_ptr<OfflineRecordQueue> queue_;
    std::shared_ptr<OfflineImageCopies> images_;
    std::shared_ptr<FileApiService> files_;
};

}  // namespace verdane
