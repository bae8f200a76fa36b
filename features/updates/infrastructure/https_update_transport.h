#pragma once
// Reads the manifest or an installer over the HTTPS adapter: only the
// manifest location or a trusted download address, a new client for every
// exchange (20 s to connect, 25 s to send, 40 s to receive), no redirects,
// every status a response, the body exactly as sent ("identity"), and a
// "Range" from `offset` on.
#include "core/network/http/byte_stream.h"
#include "core/network/http/http_client.h"
#include "features/updates/domain/update_trust.h"
#include "features/updates/infrastructure/update_cancellation.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

// One open exchange. Its owner calls close() on every path.
class UpdateResponse {
public:
    UpdateResponse(int statusCode, qint64 contentLength, std::optional<QString> contentRange,
                   std::shared_ptr<ByteStream> body, std::function<void()> close);

    int statusCode() const { return statusCode_; }
    // The first Content-Length as a decimal integer; -1 without one.
    qint64 contentLength() const { return contentLength_; }
    const std::optional<QString>& contentRange() const { return contentRange_; }
    // The next chunk of the body; nullopt at its end. Transport failures are rethrown.
    QCoro::Task<std::optional<QByteArray>> nextChunk();
    // Ends the exchange: force-closes its client and forgets the cancellation's action.
    void close();

private:
    int statusCode_;
    qint64 contentLength_;
    std::optional<QString> contentRange_;
    std::shared_ptr<ByteStream> body_;
    std::unique_ptr<ByteStreamReader> reader_;
    std::function<void()> close_;
};

class HttpsUpdateTransport {
public:
    using ClientFactory = std::function<std::shared_ptr<HttpClient>(HttpBaseOptions)>;

    // Clients come from createPlatformClient unless a factory is given.
    explicit HttpsUpdateTransport(UpdateTrust trust, ClientFactory clients = {});

    const UpdateTrust& trust() const { return trust_; }
    QCoro::Task<std::unique_ptr<UpdateResponse>> get(QUrl address, std::shared_ptr<UpdateCancellation> cancellation,
                                                     qint64 offset = 0);

private:
    UpdateTrust trust_;
    ClientFactory clients_;
};

}  // namespace verdane
