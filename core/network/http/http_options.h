#pragma once
// What a client holds for all its requests (base options) and what one call
// adds or changes (call options); merged they make the request's options.
#include "core/network/http/answer_reader.h"
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_headers.h"
#include "core/network/http/http_request_options.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace verdane {

struct HttpBaseOptions {
    QString baseUrl;
    HttpHeaders headers;
    QVariantMap extra;
    std::optional<HttpTimeout> connectTimeout;
    std::optional<HttpTimeout> sendTimeout;
    std::optional<HttpTimeout> receiveTimeout;
    ResponseType responseType = ResponseType::json;
    // See HttpRequestOptions::maxAnswerBytes.
    std::optional<qint64> maxAnswerBytes;
};

struct HttpOptions {
    std::optional<QString> method;
    // Set over the base headers and extra data.
    HttpHeaders headers;
    QVariantMap extra;
    std::optional<HttpTimeout> connectTimeout;
    std::optional<HttpTimeout> sendTimeout;
    // Zero means no limit (see HttpRequestOptions).
    std::optional<HttpTimeout> receiveTimeout;
    std::optional<ResponseType> responseType;
    // Which statuses come back as answers; none: 200..299.
    HttpStatusRule validateStatus;
    std::shared_ptr<CancelToken> cancelToken;
    // Reads a JSON answer on the transport's worker (HttpResponse::readAnswer).
    std::shared_ptr<const AnswerReader> answerReader;
    // The caller reads nothing of a successful answer's "data" (see HttpRequestOptions).
    bool skipSucceededData = false;
};

HttpRequestOptions composeRequest(const HttpBaseOptions& base, QString path, RequestBody body,
                                  QueryParameters queryParameters, const HttpOptions& options);

}  // namespace verdane
