/*
 * Opens one HTTP exchange and hands it to the caller as an UpdateResponse whose body is pulled
 * chunk by chunk. get() checks the address and the cancellation first, then creates a client and
 * links it to the cancellation, so that cancel() can abort the request or the later reading of the
 * body. On success the response takes over that link and close() undoes it; on failure get()
 * undoes it itself before rethrowing. The client therefore stays open after get() returns, until
 * close() or cancel().
 */
#include "features/updates/infrastructure/https_update_transport.h"

#include "core/network/api/request_extra.h"
#include "core/network/http/platform_client.h"
#include "features/updates/domain/update_artifact.h"
#include "features/updates/domain/update_failure.h"

#include <chrono>

namespace verdane {
namespace {

using std::chrono::seconds;

HttpBaseOptions exchangeOptions() {
    HttpBaseOptions options;
    options.connectTimeout = seconds(20);
    options.sendTimeout = seconds(25);
    options.receiveTimeout = seconds(40);
    options.responseType = ResponseType::stream;
    return options;
}

qint64 firstContentLength(const HttpResponse& response) {
    const QStringList values = response.header(QStringLiteral("content-length"));
    if (values.isEmpty()) {
        return -1;
    }
    bool ok = false;
    const qint64 length = values.front().trimmed().toLongLong(&ok, 10);
    // An unreadable length is treated like a missing one.
    return ok ? length : -1;
}

std::optional<QString> onlyContentRange(const HttpResponse& response) {
    const QStringList values = response.header(QStringLiteral("content-range"));
    if (values.size() > 1) {
        // Two ranges would leave it unclear where the body starts. The exception passes through
        // the catch in get(), which closes the client.
        throw FormatException(QStringLiteral("The answer holds more than one Content-Range header"));
    }
    return values.isEmpty() ? std::nullopt : std::optional<QString>(values.front());
}

// Every status is an answer here: the client's failure for a status outside
// 2xx carries the response, which is taken back out.
QCoro::Task<HttpResponse> fetchAnyStatus(std::shared_ptr<HttpClient> client, QString address, HttpOptions options) {
    std::optional<HttpResponse> answered;
    try {
        auto fetching = client->get(std::move(address), {}, std::move(options));
        answered = co_await std::move(fetching);
    } catch (const HttpClientException& failure) {
        // Connection failures, timeouts and the like carry no usable answer and go on to the
        // caller.
        if (failure.kind() != HttpFailureKind::badResponse || !failure.response()) {
            throw;
        }
        answered = *failure.response();
    }
    co_return std::move(*answered);
}

}  // namespace

UpdateResponse::UpdateResponse(int statusCode, qint64 contentLength, std::optional<QString> contentRange,
                               std::shared_ptr<ByteStream> body, std::function<void()> close)
    : statusCode_(statusCode),
      contentLength_(contentLength),
      contentRange_(std::move(contentRange)),
      body_(std::move(body)),
      close_(std::move(close)) {
    // The reader works on *body_, so body_ is declared before reader_ and destroyed after it.
    // Without a body, nextChunk() reports the end at once.
    if (body_) {
        reader_ = std::make_unique<ByteStreamReader>(*body_);
    }
}

QCoro::Task<std::optional<QByteArray>> UpdateResponse::nextChunk() {
    if (!reader_) {
        co_return std::nullopt;
    }
    auto reading = reader_->next();
    std::optional<QByteArray> chunk = co_await std::move(reading);
    co_return chunk;
}

void UpdateResponse::close() {
    if (close_) {
        // Empties close_ before running the action, so a second close() does nothing.
        std::exchange(close_, {})();
    }
}

HttpsUpdateTransport::HttpsUpdateTransport(UpdateTrust trust, ClientFactory clients)
    : trust_(std::move(trust)), clients_(std::move(clients)) {
    if (!clients_) {
        clients_ = [](HttpBaseOptions options) { return createPlatformClient(std::move(options)); };
    }
}

QCoro::Task<std::unique_ptr<UpdateResponse>> HttpsUpdateTransport::get(QUrl address,
                                                                       std::shared_ptr<UpdateCancellation> cancellation,
                                                                       qint64 offset) {
    // Tested before a client exists, so a refused address causes no network traffic.
    if (address != trust_.manifestUri() && !UpdateArtifact::trustedDownload(address, trust_)) {
        throw UpdateFailure(updateCode::sourceRejected);
    }
    // cancel() runs onCancel only at the moment it is called. A cancellation made earlier would
    // never reach an action installed below, so the flag is tested first.
    if (cancellation->cancelled()) {
        throw UpdateFailure(updateCode::cancelled);
    }
    std::shared_ptr<HttpClient> client = clients_(exchangeOptions());
    auto token = std::make_shared<CancelToken>();
    // The action shares ownership of the token and client, and keeps both alive until onCancel is
    // cleared.
    cancellation->onCancel = [token, client] {
        token->cancel();
        client->close(true);
    };
    HttpOptions options;
    // Lengths and range offsets must count the bytes that are stored, which a compressed transfer
    // would upset; automatic decompression is turned off below for the same reason.
    options.headers.set(QStringLiteral("accept-encoding"), QStringLiteral("identity"));
    // An offset of 1000 sends "bytes=1000-", everything from the 1001st byte on. Zero sends no
    // header and asks for the whole body.
    if (offset > 0) {
        options.headers.set(QStringLiteral("range"), QStringLiteral("bytes=%1-").arg(offset));
    }
    options.extra.insert(requestExtra::nativeAutoDecompress, false);
    options.responseType = ResponseType::stream;
    options.cancelToken = token;

    std::unique_ptr<UpdateResponse> response;
    std::exception_ptr failure;
    try {
        auto fetching = fetchAnyStatus(client, address.toString(QUrl::FullyEncoded), std::move(options));
        HttpResponse answer = co_await std::move(fetching);
        auto* stream = std::get_if<std::shared_ptr<ByteStream>>(&answer.data);
        // Weak, so that an open response does not keep the cancellation alive; if it is gone,
        // there is no action left to clear.
        const std::weak_ptr<UpdateCancellation> owner = cancellation;
        response = std::make_unique<UpdateResponse>(
            answer.statusCode, firstContentLength(answer), onlyContentRange(answer),
            stream ? *stream : nullptr, [client, owner] {
                client->close(true);
                if (auto alive = owner.lock()) {
                    alive->onCancel = nullptr;
                }
            });
        // The cancellation may have come while the answer was awaited, without making the request
        // fail.
        if (cancellation->cancelled()) {
            response->close();
            response.reset();
            throw UpdateFailure(updateCode::cancelled);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // One cleanup for every failure after the client was created, including the cancellation
    // thrown above.
    if (failure) {
        client->close(true);
        cancellation->onCancel = nullptr;
        std::rethrow_exception(failure);
    }
    co_return response;
}

}  // namespace verdane
