#pragma once
// What the upload services share: the form part of a local file and the text
// forms their failure messages embed.
#include "core/network/http/http_client_exception.h"
#include "core/network/http/multipart_form.h"

#include <QCoroTask>
#include <QString>

#include <exception>

namespace verdane {

// The bare file name after the last "/" or "\".
QString uploadFileName(const QString& path);
// Reads the file on a worker into the part named "file"; throws FileSystemException.
QCoro::Task<MultipartForm> uploadForm(QString path);
// The body's "message" in text form, when the body is an object that has one.
std::optional<QString> bodyMessage(const HttpClientException& failure);
// The body of a "/files" answer; throws ServerException "服务器响应为空" when there is none.
const Json& requireBody(const HttpResponse& response);
// Inside a catch block: rethrows a client failure as `map` makes it, any
// other failure as a ServerException of `prefix` and its text form.
[[noreturn]] void rethrowUploadFailure(std::exception_ptr (*map)(const HttpClientException&), const QString& prefix);
// The message of an application exception, else the error's text form.
QString failureMessage(const std::exception_ptr& error);

}  // namespace verdane
