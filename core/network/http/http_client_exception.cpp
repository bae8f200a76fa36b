/*
 * Builds the failure of a request from a cancelled token or a caught error, keeping the cause as
 * an exception_ptr that errorAs can rethrow.
 */
#include "core/network/http/http_client_exception.h"

namespace verdane {

HttpClientException::HttpClientException(HttpFailureKind kind, HttpRequestOptions requestOptions, QString message,
                                         std::exception_ptr error, std::optional<HttpResponse> response)
    : kind_(kind),
      requestOptions_(std::move(requestOptions)),
      message_(std::move(message)),
      error_(std::move(error)),
      response_(std::move(response)) {}

const char* HttpClientException::what() const noexcept {
    // Converted on first use and kept in the object, so the returned pointer stays usable after
    // this call.
    if (what_.empty()) {
        what_ = message_.toStdString();
    }
    return what_.c_str();
}

HttpClientException HttpClientException::cancelled(HttpRequestOptions requestOptions) {
    std::exception_ptr reason;
    // Read before requestOptions is moved below; without a reason text the failure carries no
    // underlying error.
    if (requestOptions.cancelToken && !requestOptions.cancelToken->reason().isEmpty()) {
        reason = std::make_exception_ptr(HttpErrorText(requestOptions.cancelToken->reason()));
    }
    return HttpClientException(HttpFailureKind::cancel, std::move(requestOptions),
                               QStringLiteral("The request was cancelled."), reason);
}

HttpClientException HttpClientException::from(std::exception_ptr error, HttpRequestOptions requestOptions) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpClientException& failure) {
        // Keeps its own kind, response and request options; the options passed in are dropped.
        return failure;
    } catch (...) {
        return HttpClientException(HttpFailureKind::unknown, std::move(requestOptions), errorText(error), error);
    }
}

}  // namespace verdane
