/*
 * Merges a client's base options with one call's into a complete request; path, query and body
 * come from the arguments alone.
 */
#include "core/network/http/http_options.h"

namespace verdane {

HttpRequestOptions composeRequest(const HttpBaseOptions& base, QString path, RequestBody body,
                                  QueryParameters queryParameters, const HttpOptions& options) {
    HttpRequestOptions request;
    request.method = options.method.value_or(QStringLiteral("GET"));
    request.baseUrl = base.baseUrl;
    request.path = std::move(path);
    request.queryParameters = std::move(queryParameters);
    request.headers = base.headers;
    // Base headers go in first so that the call's win; likewise for extra, where insert overwrites
    // equal keys.
    request.headers.merge(options.headers);
    request.body = std::move(body);
    request.extra = base.extra;
    request.extra.insert(options.extra);
    // Tests whether a timeout was given, not its value: over a base of 30 s, a call's zero stays
    // zero, and an unset one gives 30 s.
    request.connectTimeout = options.connectTimeout ? options.connectTimeout : base.connectTimeout;
    request.sendTimeout = options.sendTimeout ? options.sendTimeout : base.sendTimeout;
    request.receiveTimeout = options.receiveTimeout ? options.receiveTimeout : base.receiveTimeout;
    request.cancelToken = options.cancelToken;
    request.responseType = options.responseType.value_or(base.responseType);
    request.answerReader = options.answerReader;
    request.skipSucceededData = options.skipSucceededData;
    request.validateStatus = options.validateStatus;
    request.maxAnswerBytes = base.maxAnswerBytes;
    return request;
}

}  // namespace verdane
