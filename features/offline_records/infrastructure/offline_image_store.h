#pragma once
// Copies of the images attached to records that wait in the offline queue, in
// a folder of the signed-in user under the application-support folder
// ("offline-images"/<base64url of the user id>), kept until the record is
// delivered or no draft needs them any more.
#include "features/offline_records/domain/offline_image_copies.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

namespace verdane {

class OfflineQueueStore;

class OfflineImageStore {
public:
    // The user's folder.
    static QString folderFor(const QString& userId);
    // Copies the files under new UUID names keeping their lower-case extension;
    // answers the copies in the given order. A failed copy removes the copies of this call.
    static QCoro::Task<QStringList> retain(QString userId, QStringList files);
    // Deletes the paths that lie inside the user's folder; others are left alone.
    static QCoro::Task<> remove(QString userId, QStringList paths);
    // Deletes the released copies no queued operation lists any more.
    static QCoro::Task<> cleanReleased(std::shared_ptr<OfflineQueueStore> queue);

    // Whether `path`, normalised, lies strictly inside `folder`.
    static bool liesInside(const QString& folder, const QString& path);
};

// The copies of one account, in its folder.
class OfflineAccountImages : public OfflineImageCopies {
public:
    explicit OfflineAccountImages(QString userId) : userId_(std::move(userId)) {}

    QCoro::Task<QStringList> retain(QStringList files) override;
    QCoro::Task<> remove(QStringList paths) override;

private:
    QString userId_;
};

}  // namespace verdane
