/*
 * Uploads, deletes and looks up action images, and turns failures into the app's exceptions. A
 * batch is built from single steps: uploadActionImages() awaits uploadActionImage() for one path
 * at a time, and on a failure hands the names gathered so far to deleteActionImages(), which calls
 * deleteFile() for each. What is left after that decides whether the caller sees the upload's own
 * error or a rollback exception with the remaining names. Single operations throw, while
 * deleteActionImages() reports failures as a list of names.
 */
#include "core/network/upload/file_api_service.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/error/app_exceptions.h"
#include "core/network/api/request_extra.h"
#include "core/network/http/http_client.h"
#include "core/network/upload/action_image_upload_rollback_exception.h"
#include "core/network/upload/upload_file_part.h"
#include "core/platform/settled.h"


namespace verdane {
namespace {

// A failure of the HTTP client, as the action-image operations report it.
std::exception_ptr actionImageClientFailure(const HttpClientException& failure) {
    // The listed kinds return here even if a response is attached; badResponse alone goes on to
    // the status below. With no default label, a compiler that checks enum switches can point out
    // a kind added later.
    switch (failure.kind()) {
        case HttpFailureKind::connectionTimeout:
        case HttpFailureKind::sendTimeout:
        case HttpFailureKind::receiveTimeout:
            return std::make_exception_ptr(NetworkException(QStringLiteral("网络超时，请检查网络连接")));
        case HttpFailureKind::badCertificate:
            return std::make_exception_ptr(NetworkException(QStringLiteral("证书验证失败")));
        case HttpFailureKind::cancel:
            return std::make_exception_ptr(NetworkException(QStringLiteral("请求已取消")));
        case HttpFailureKind::connectionError:
            return std::make_exception_ptr(NetworkException(QStringLiteral("网络连接失败，请检查网络设置")));
        case HttpFailureKind::unknown:
            return std::make_exception_ptr(NetworkException(QStringLiteral("网络请求失败: ") + failure.message()));
        case HttpFailureKind::badResponse:
            break;
    }
    // With no response there is no status to report, so this error carries no code.
    if (!failure.response()) {
        return std::make_exception_ptr(ServerException(QStringLiteral("网络请求失败")));
    }
    const int status = failure.response()->statusCode;
    const std::optional<QString> message = bodyMessage(failure);
    // The service's own text is used for 400 and for statuses not listed; 401, 413 and 500 replace
    // it with fixed wording.
    switch (status) {
        case 400:
            return std::make_exception_ptr(ValidationException(message.value_or(QStringLiteral("请求参数错误"))));
        case 401:
            return std::make_exception_ptr(UnauthorizedException(QStringLiteral("身份验证失败，请重新登录")));
        case 413:
            return std::make_exception_ptr(ValidationException(QStringLiteral("文件过大，请选择小于1MB的图片")));
        case 500:
            return std::make_exception_ptr(ServerException(QStringLiteral("服务器内部错误")));
        // A 503 without a message gives "服务器错误 (503)", and the status is also kept as the
        // exception's code. The 500 case above sets no code.
        default:
            return std::make_exception_ptr(ServerException(
                message.value_or(QStringLiteral("服务器错误 (%1)").arg(status)),
                ServerExceptionFields{.code = status, .errorCode = std::nullopt, .data = std::nullopt}));
    }
}

// Rethrows the current failure as the operation's exception.
QueryParameters objectQuery(const QString& objectName) {
    // The bucket is fixed, so a name passed to deleteFile() or getFileUrl() is looked up among the
    // action images, not the avatars.
    return {{QStringLiteral("objectName"), objectName}, {QStringLiteral("bucketType"), QStringLiteral("actions")}};
}

}  // namespace

FileApiService::FileApiService(std::shared_ptr<HttpClient> client, MediaUrlPolicy policy,
                               std::shared_ptr<DiagnosticStore> diagnostics)
    : client_(std::move(client)), policy_(std::move(policy)), diagnostics_(std::move(diagnostics)) {}

QCoro::Task<FileUploadResponse> FileApiService::uploadActionImage(QString path,
                                                                  std::shared_ptr<CancelToken> cancelToken,
                                                                  std::optional<QString> expectedUserId) {
    try {
        auto reading = uploadForm(path);
        MultipartForm form = co_await std::move(reading);
        HttpOptions options;
        options.cancelToken = std::move(cancelToken);
        // Without an expected user the request carries no tag at all, rather than an empty one.
        if (expectedUserId) {
            options.extra.insert(requestExtra::expectedUserId, *expectedUserId);
        }
        auto sending = client_->post(QStringLiteral("/files/actions/upload"), std::move(form), options);
        const HttpResponse response = co_await std::move(sending);
        const FileUploadResponse answer = FileUploadResponse::fromJson(requireBody(response));
        // The body has its own success flag, so an answered request can still be a failed upload.
        if (!answer.success) {
            throw ServerException(answer.message.isEmpty() ? QStringLiteral("文件上传失败") : answer.message);
        }
        // The object name is the handle by which a batch rollback deletes the file, so an answer
        // without one counts as a failure.
        if (answer.objectName.isEmpty()) {
            throw ServerException(QStringLiteral("服务器未返回文件对象名"));
        }
        // The URL is optional; getFileUrl() can fetch one later from the object name.
        if (!answer.fileUrl.isEmpty()) {
            policy_.requireExpected(answer.fileUrl);
        }
        co_return answer;
    } catch (...) {
        rethrowUploadFailure(actionImageClientFailure, QStringLiteral("上传图片失败: "));
    }
}

QCoro::Task<QList<FileUploadResponse>> FileApiService::uploadActionImages(QStringList paths,
                                                                          std::shared_ptr<CancelToken> cancelToken,
                                                                          std::optional<QString> expectedUserId) {
    // Filled in the order of the paths. An empty path list sends nothing and returns an empty
    // list.
    QList<FileUploadResponse> uploaded;
    std::exception_ptr failure;
    for (const QString& path : paths) {
        // settled() hands a failure back as a value. The rollback has to await its deletes, and
        // C++ does not allow co_await inside a catch handler.
        auto uploading = settled(uploadActionImage(path, cancelToken, expectedUserId));
        Settled<FileUploadResponse> upload = co_await std::move(uploading);
        if (upload.error) {
            failure = upload.error;
            // Stops at the first failure: of three paths with the second failing, the first upload
            // is rolled back and the third is not sent.
            break;
        }
        uploaded.append(std::move(*upload.value));
    }
    if (!failure) {
        co_return uploaded;
    }
    QStringList names;
    for (const FileUploadResponse& response : uploaded) {
        if (!response.objectName.isEmpty()) {
            names.append(response.objectName);
        }
    }
    // The deletes are not given the batch's cancel token, so a batch that failed because it was
    // cancelled can still clean up after itself.
    auto deleting = deleteActionImages(names);
    const QStringList remaining = co_await std::move(deleting);
    // Nothing is left behind, so the caller sees the upload's original exception with its type
    // intact.
    if (remaining.isEmpty()) {
        std::rethrow_exception(failure);
    }
    recordLeftOver();
    // The text of the first failure is kept but its type is not; callers that tell errors apart by
    // type see the rollback exception here.
    throw ActionImageUploadRollbackException(failureMessage(failure), remaining);
}

QCoro::Task<bool> FileApiService::deleteFile(QString objectName) {
    try {
        HttpOptions options;
        options.method = QStringLiteral("DELETE");
        auto sending = client_->request(QStringLiteral("/files/delete"), {}, objectQuery(objectName), options);
        const HttpResponse response = co_await std::move(sending);
        // A delete the service refuses comes back as false, while a failed request throws.
        // deleteActionImages() treats both as not deleted.
        co_return FileUploadResponse::fromJson(requireBody(response)).success;
    } catch (...) {
        rethrowUploadFailure(actionImageClientFailure, QStringLiteral("删除文件失败: "));
    }
}

QCoro::Task<QStringList> FileApiService::deleteActionImages(QStringList objectNames) {
    // Each name is tried once, in order of first appearance. A repeated name would send a second
    // delete for a file that is already gone, and might then be listed as left over.
    QStringList distinct;
    for (const QString& name : objectNames) {
        if (!name.isEmpty() && !distinct.contains(name)) {
            distinct.append(name);
        }
    }
    QStringList notDeleted;
    for (const QString& name : distinct) {
        // The try block sits inside the loop so that one failure does not end the clean-up: with
        // three names and the second throwing, the third is still requested and just the second is
        // returned.
        try {
            auto deleting = deleteFile(name);
            if (!co_await std::move(deleting)) {
                notDeleted.append(name);
            }
        } catch (...) {
            notDeleted.append(name);
        }
    }
    co_return notDeleted;
}

QCoro::Task<QString> FileApiService::getFileUrl(QString objectName) {
    try {
        auto sending = client_->get(QStringLiteral("/files/url"), objectQuery(objectName));
        const HttpResponse response = co_await std::move(sending);
        const FileUploadResponse answer = FileUploadResponse::fromJson(requireBody(response));
        if (!answer.success) {
            throw ServerException(answer.message.isEmpty() ? QStringLiteral("获取文件URL失败") : answer.message);
        }
        if (answer.fileUrl.isEmpty()) {
            throw ServerException(QStringLiteral("服务器未返回文件URL"));
        }
        // As with avatars, the caller receives the policy's result rather than the raw field.
        co_return policy_.requireExpected(answer.fileUrl);
    } catch (...) {
        rethrowUploadFailure(actionImageClientFailure, QStringLiteral("获取文件URL失败: "));
    }
}

void FileApiService::recordLeftOver() const {
    if (!diagnostics_) {
        return;
    }
    // Codes and counts only: the object names stay out of the log.
    NetworkDiagnostic event = NetworkDiagnostic::local(QStringLiteral("CLIENT_UPLOAD_ROLLBACK_INCOMPLETE"),
                                                       QStringLiteral("ActionImageUploadRollbackException"));
    // These fields describe the deletes that failed, not the upload that started the rollback. The
    // route is a fixed pattern because the real request carries the object name in its query.
    event.method = QStringLiteral("DELETE");
    event.route = QStringLiteral("/api/files/*");
    event.cause = QStringLiteral("other");
    diagnostics_->add(event);
}

}  // namespace verdane
