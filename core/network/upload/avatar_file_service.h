#pragma once
// Profile avatars on the service's media storage: upload and time-limited URL.
#include "core/network/media/media_url_policy.h"
#include "core/network/upload/file_upload_response.h"

#include <QCoroTask>

#include <memory>

namespace verdane {

class HttpClient;

class AvatarFileService {
public:
    AvatarFileService(std::shared_ptr<HttpClient> client, MediaUrlPolicy policy);

    // Tagged with the user it is uploaded for, so a switch of account while it
    // runs cannot attach it to the other account.
    QCoro::Task<AvatarUploadResponse> uploadAvatar(QString path, QString expectedUserId);
    QCoro::Task<QString> getAvatarUrl(QString objectName);

private:
    std::shared_ptr<HttpClient> client_;
    MediaUrlPolicy policy_;
};

}  // namespace verdane
