/*
 * Streams an https download into a file and hands file hashing to a blocking-work runner.
 * downloadToFile checks the address, waits for the response, then copies chunk by chunk while
 * counting bytes, reporting progress and looking at the cancel token. Cancellation travels as the
 * HTTP client's own exception and the refusals made here as FormatException, so
 * isDownloadCancellation can tell them apart.
 */
#include "features/read_aloud/infrastructure/speech_download.h"

#include "core/network/http/byte_stream.h"
#include "core/network/http/http_client_exception.h"
#include "core/network/http/platform_client.h"
#include "core/platform/blocking_work.h"
#include "features/read_aloud/infrastructure/sha256_digest.h"

#include <QFile>
#include <QUrl>

#include <chrono>

namespace verdane {

std::shared_ptr<HttpClient> makeSpeechDownloadClient() {
    HttpBaseOptions options;
    options.connectTimeout = std::chrono::seconds(30);
    options.receiveTimeout = std::chrono::seconds(60);
    options.responseType = ResponseType::stream;
    return createPlatformClient(std::move(options));
}

void throwIfCancelled(const std::shared_ptr<CancelToken>& token) {
    if (token && token->isCancelled()) {
        HttpRequestOptions request;
        request.cancelToken = token;
        throw HttpClientException::cancelled(request);
    }
}

// Rethrows to inspect the type, so error must hold an exception.
bool isDownloadCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientException& failure) {
        return failure.kind() == HttpFailureKind::cancel;
    } catch (...) {
        return false;
    }
}

void failInstall(const char* code) { throw FormatException(QString::fromLatin1(code)); }

QCoro::Task<> downloadToFile(std::shared_ptr<HttpClient> client, QString url, QString path,
                             std::shared_ptr<CancelToken> token, DownloadProgress progress) {
    const QUrl address(url);
    if (address.scheme() != QLatin1String("https") || address.host().isEmpty()) {
        throw FormatException(QStringLiteral("Downloads go over https only: ") + url);
    }
    throwIfCancelled(token);
    HttpOptions options;
    options.responseType = ResponseType::stream;
    options.cancelToken = token;
    // Asks for unencoded bytes, so that content-length can be compared with what is written to the
    // file.
    options.headers.set(QStringLiteral("accept-encoding"), QStringLiteral("identity"));
    auto fetching = client->get(url, {}, options);
    HttpResponse answer = co_await std::move(fetching);
    auto* stream = std::get_if<std::shared_ptr<ByteStream>>(&answer.data);
    if (!stream || !*stream) {
        throw FormatException(QStringLiteral("The download has no body"));
    }
    // -1 stands for an unknown length, from a missing header or one that is not a number; the
    // completeness check is then skipped.
    qint64 total = -1;
    if (const QStringList lengths = answer.header(QStringLiteral("content-length")); !lengths.isEmpty()) {
        bool ok = false;
        total = lengths.front().trimmed().toLongLong(&ok);
        total = ok ? total : -1;
    }
    // Opened only after the response has arrived, so a request that throws leaves a file already
    // at path untouched.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw FormatException(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
    }
    ByteStreamReader reader(**stream);
    qint64 received = 0;
    for (;;) {
        auto reading = reader.next();
        const std::optional<QByteArray> chunk = co_await std::move(reading);
        // Checked before the end of the stream is accepted, so a cancelled download that simply
        // stops is not taken for a finished one.
        throwIfCancelled(token);
        if (!chunk) {
            break;
        }
        if (file.write(*chunk) != chunk->size()) {
            throw FormatException(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
        }
        received += chunk->size();
        if (progress) {
            progress(received, total);
        }
        // The progress callback may itself have cancelled the token.
        throwIfCancelled(token);
    }
    // With a content-length of 1000, 900 received bytes fail here even though the stream ended
    // normally.
    if (total >= 0 && received != total) {
        throw FormatException(QStringLiteral("The download ended after %1 of %2 bytes").arg(received).arg(total));
    }
    // Buffered bytes are written out here, so a full disk can still show up after the last write
    // succeeded.
    if (!file.flush()) {
        throw FormatException(QStringLiteral("Cannot write ") + path);
    }
}

std::optional<QString> fileSha256Blocking(const QString& path) { return fileSha256Hex(path); }

QCoro::Task<std::optional<QString>> fileSha256(QString path) {
    return runBlocking([path] { return fileSha256Blocking(path); });
}

}  // namespace verdane
