#pragma once
// The report images of course summaries, read with the user's credentials
// and kept in a disk cache under the temporary folder: one folder per
// account named by the hash of [API base, user], one file per image named
// by the hash of [summary, image]. Disk errors never fail a read: a broken
// cache falls back to the network, a failed write still gives the image.
#include "core/network/api/user_api.h"
#include "core/network/http/cancel_token.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>

namespace verdane {

class CourseSummaryImageStore {
public:
    // `root`: the folder that holds "course-summary-images".
    CourseSummaryImageStore(UserApi api, QString baseUrl, QString root);

    QString folder() const;
    QString filePath(const QString& summaryId, const QString& imageId) const;
    QCoro::Task<QByteArray> read(QString summaryId, QString imageId, std::shared_ptr<CancelToken> cancel) const;

private:
    UserApi api_;
    QString baseUrl_;
    QString root_;
};

}  // namespace verdane
