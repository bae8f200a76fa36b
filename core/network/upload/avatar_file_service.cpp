/*
 * Uploads an avatar as a multipart form and asks the service for the URL of a stored one. Both
 * operations send through the shared client, parse the body, refuse an unsuccessful or incomplete
 * answer and put the URL through the media policy. Whatever is thrown on the way, including the
 * errors raised here, reaches the operation's one catch block, which passes avatarClientFailure to
 * rethrowUploadFailure along with the operation's own message prefix.
 */
#include "core/network/upload/avatar_file_service.h"

#include "core/error/app_exceptions.h"
#include "core/network/api/request_extra.h"
#include "core/network/http/http_client.h"
#include "core/network/upload/upload_file_part.h"

namespace verdane {
namespace {

// A response decides first, whatever the failure kind: a 413 whose body is {"message":"too big"}
// becomes a ServerException with that text and code 413. A body that is no object, or whose
// message is no string, gives the fixed text with the same code. The kind chooses the error just
// when no response came.
std::exception_ptr avatarClientFailure(const HttpClientException& failure) {
    if (failure.response()) {
        const Json& body = failure.response()->json();
        QString message = QStringLiteral("请求失败");
        if (body.is_object() && body.contains("message") && body["message"].is_string()) {
            message = json::toQt(body["message"].get<std::string>());
        }
        return std::make_exception_ptr(ServerException(
            message, ServerExceptionFields{
                         .code = failure.response()->statusCode, .errorCode = std::nullopt, .data = std::nullopt}));
    }
    switch (failure.kind()) {
        case HttpFailureKind::connectionTimeout:
        case HttpFailureKind::sendTimeout:
        case HttpFailureKind::receiveTimeout:
            return std::make_exception_ptr(NetworkException(QStringLiteral("网络连接超时")));
        case HttpFailureKind::connectionError:
            return std::make_exception_ptr(NetworkException(QStringLiteral("网络连接失败")));
        // Cancelled requests and certificate failures have no case of their own here, so they end
        // up with the client's message behind the general prefix.
        default:
            return std::make_exception_ptr(NetworkException(QStringLiteral("网络请求失败: ") + failure.message()));
    }
}

}  // namespace

AvatarFileService::AvatarFileService(std::shared_ptr<HttpClient> client, MediaUrlPolicy policy)
    : client_(std::move(client)), policy_(std::move(policy)) {}

QCoro::Task<AvatarUploadResponse> AvatarFileService::uploadAvatar(QString path, QString expectedUserId) {
    try {
        auto reading = uploadForm(path);
        MultipartForm form = co_await std::move(reading);
        HttpOptions options;
        options.extra.insert(requestExtra::expectedUserId, expectedUserId);
        auto sending = client_->post(QStringLiteral("/files/avatars/upload"), std::move(form), options);
        const HttpResponse response = co_await std::move(sending);
        AvatarUploadResponse answer;
        // Assigns the base part alone, since fromJson() builds a FileUploadResponse; whatever
        // AvatarUploadResponse adds keeps its initial value.
        static_cast<FileUploadResponse&>(answer) = FileUploadResponse::fromJson(requireBody(response));
        if (!answer.success) {
            throw ServerException(answer.message.isEmpty() ? QStringLiteral("头像上传失败") : answer.message);
        }
        if (answer.objectName.isEmpty()) {
            throw ServerException(QStringLiteral("服务器未返回文件对象名"));
        }
        // The URL may be absent, as the object name is enough to ask for one later through
        // getAvatarUrl(). When present it goes through the policy, but the result is dropped, so
        // the answer keeps the text the service sent.
        if (!answer.fileUrl.isEmpty()) {
            policy_.requireExpected(answer.fileUrl);
        }
        co_return answer;
    } catch (...) {
        rethrowUploadFailure(avatarClientFailure, QStringLiteral("上传头像失败: "));
    }
}

QCoro::Task<QString> AvatarFileService::getAvatarUrl(QString objectName) {
    try {
        const QueryParameters query{{QStringLiteral("objectName"), objectName},
                                    {QStringLiteral("bucketType"), QStringLiteral("avatars")}};
        auto sending = client_->get(QStringLiteral("/files/url"), query);
        const HttpResponse response = co_await std::move(sending);
        const FileUploadResponse answer = FileUploadResponse::fromJson(requireBody(response));
        if (!answer.success) {
            throw ServerException(answer.message.isEmpty() ? QStringLiteral("获取URL失败") : answer.message);
        }
        if (answer.fileUrl.isEmpty()) {
            throw ServerException(QStringLiteral("服务器未返回文件URL"));
        }
        // Callers get what the policy returns, not the answer's own field.
        co_return policy_.requireExpected(answer.fileUrl);
    } catch (...) {
        rethrowUploadFailure(avatarClientFailure, QStringLiteral("获取头像URL失败: "));
    }
}

}  // namespace verdane
