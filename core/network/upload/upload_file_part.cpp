/*
 * Builds the multipart form for a local file and turns upload failures into messages or
 * application exceptions. The file is read inside runBlocking; the form is put together after the
 * co_await, from the bytes that read returned. Of the failure helpers, one works on the exception
 * being handled and one on a stored exception.
 */
#include "core/network/upload/upload_file_part.h"

#include "core/error/app_exceptions.h"
#include "core/network/upload/file_system_exception.h"
#include "core/platform/blocking_work.h"

#include <QFile>
#include <QMimeDatabase>

namespace verdane {

QString uploadFileName(const QString& path) {
    // lastIndexOf gives -1 for a separator that is absent, so a path with neither is kept whole.
    // For "C:\a/b.png" the two indexes are 4 and 2, and the name is "b.png".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QCoro::Task<MultipartForm> uploadForm(QString path) {
    auto reading = runBlocking([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw FileSystemException(QStringLiteral("Cannot open file"), path);
        }
        QByteArray content = file.readAll();
        // readAll returns what it got even after an error, so without this test a partly read file
        // would be uploaded as a whole one.
        if (file.error() != QFileDevice::NoError) {
            throw FileSystemException(QStringLiteral("Cannot read file"), path);
        }
        return content;
    });
    QByteArray content = co_await std::move(reading);
    MultipartForm form;
    const QString name = uploadFileName(path);
    // Looks at the content too, so it has to come before the move into the part below.
    const QString type = QMimeDatabase().mimeTypeForFileNameAndData(name, content).name();
    form.addFile({QStringLiteral("file"), name, type, std::move(content)});
    co_return form;
}

std::optional<QString> bodyMessage(const HttpClientException& failure) {
    if (!failure.response()) {
        return std::nullopt;
    }
    const Json& body = failure.response()->json();
    if (!body.is_object() || !body.contains("message")) {
        return std::nullopt;
    }
    const Json& message = body["message"];
    if (message.is_null()) {
        // A null message is present and reads as "null"; nullopt is kept for a body without one.
        return QStringLiteral("null");
    }
    return message.is_string() ? json::toQt(message.get<std::string>()) : json::dump(message);
}

const Json& requireBody(const HttpResponse& response) {
    const Json& body = response.json();
    if (body.is_null() || (body.is_string() && body.get<std::string>().empty())) {
        throw ServerException(QStringLiteral("服务器响应为空"));
    }
    return body;
}

void rethrowUploadFailure(std::exception_ptr (*map)(const HttpClientException&), const QString& prefix) {
    try {
        // A bare throw outside a catch block would end the program through std::terminate.
        throw;
    } catch (const HttpClientException& failure) {
        std::rethrow_exception(map(failure));
    } catch (const std::exception& other) {
        throw ServerException(prefix + errorText(other));
    }
}

QString failureMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException& app) {
        return app.message();
    } catch (const std::exception& other) {
        return errorText(other);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

}  // namespace verdane
