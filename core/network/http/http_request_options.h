#pragma once
// One request as it travels through the interceptor chain into the transport
// and comes back attached to its response or failure.
#include "core/json/json.h"
#include "core/network/http/answer_reader.h"
#include "core/network/http/byte_stream.h"
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_headers.h"
#include "core/network/http/multipart_form.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace verdane {

using HttpTimeout = std::chrono::microseconds;
// A parameter whose value is a null QString is sent as its bare name ("a&b=1");
// an empty but non-null value as "name=".
using QueryParameters = QList<std::pair<QString, QString>>;
// Decides whether a status comes back as an answer; without one only 200..299 do.
using HttpStatusRule = std::function<bool(int status)>;

// No body, a JSON document, raw bytes, a stream of chunks (sent once) or a form.
using RequestBody = std::variant<std::monostate, Json, QByteArray, std::shared_ptr<ByteStream>, MultipartForm>;

// How the response body is handed back: decoded JSON (text when the content
// type is not JSON), all bytes, or the stream itself.
enum class ResponseType { json, bytes, stream };

struct HttpRequestOptions {
    QString method = QStringLiteral("GET");
    QString baseUrl;
    QString path;
    QueryParameters queryParameters;
    HttpHeaders headers;
    RequestBody body;
    QVariantMap extra;
    std::optional<HttpTimeout> connectTimeout;
    std::optional<HttpTimeout> sendTimeout;
    // Zero means no limit: a streamed answer may pause for as long as it likes.
    std::optional<HttpTimeout> receiveTimeout;
    std::shared_ptr<CancelToken> cancelToken;
    ResponseType responseType = ResponseType::json;
    HttpStatusRule validateStatus;
    // With a JSON response: reads the decoded body where it was decoded.
    std::shared_ptr<const AnswerReader> answerReader;
    // With a JSON response: a successful service envelope ("code" 200) is
    // decoded without its "data", which the caller does not read; any other
    // answer is decoded whole, so a refusal keeps its details.
    bool skipSucceededData = false;
    // With a JSON or bytes response: the most bytes the answer may hold once
    // decompressed; the transport stops reading past it and fails the request
    // (-1004, "read"). None: no bound. A streamed answer's reader bounds it.
    std::optional<qint64> maxAnswerBytes;

    // The base address and the path joined (an absolute http(s) path stands
    // alone) and the query appended. The path is neither collapsed nor
    // normalised: ids reach it through apiPathSegment.
    QUrl uri() const;
    // uri() as fully encoded text.
    QString encodedUri() const;
    bool isCancelled() const { return cancelToken && cancelToken->isCancelled(); }
};

}  // namespace verdane
