#pragma once
// Action images on the service's media storage: uploads (one, or a batch
// that is rolled back when a later file fails), time-limited URLs and deletes.
// Requests go through the shared HTTP client; the "/files" endpoints answer
// outside the envelope, so failures are mapped here.
#include "core/network/http/cancel_token.h"
#include "core/network/media/media_url_policy.h"
#include "core/network/upload/file_upload_response.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>

namespace verdane {

class DiagnosticStore;
class HttpClient;

class FileApiService {
public:
    // `diagnostics` records uploads a rollback could not delete; may be null.
    FileApiService(std::shared_ptr<HttpClient> client, MediaUrlPolicy policy,
                   std::shared_ptr<DiagnosticStore> diagnostics = nullptr);

    QCoro::Task<FileUploadResponse> uploadActionImage(QString path, std::shared_ptr<CancelToken> cancelToken = nullptr,
                                                      std::optional<QString> expectedUserId = std::nullopt);
    // One after the other; when one fails, the ones already uploaded are
    // deleted, and names left on the service raise ActionImageUploadRollbackException.
    QCoro::Task<QList<FileUploadResponse>> uploadActionImages(QStringList paths,
                                                              std::shared_ptr<CancelToken> cancelToken = nullptr,
                                                              std::optional<QString> expectedUserId = std::nullopt);
    QCoro::Task<bool> deleteFile(QString objectName);
    // The names that were not deleted; never fails.
    QCoro::Task<QStringList> deleteActionImages(QStringList objectNames);
    QCoro::Task<QString> getFileUrl(QString objectName);

private:
    void recordLeftOver() const;

    std::shared_ptr<HttpClient> client_;
    MediaUrlPolicy policy_;
    std::shared_ptr<DiagnosticStore> diagnostics_;
};

}  // namespace verdane
