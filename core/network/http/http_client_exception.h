#pragma once
// The failure of a request: what went wrong (its kind), the request, the answer
// when one arrived, and the underlying error that caused it.
#include "core/error/platform_errors.h"
#include "core/network/http/http_request_options.h"
#include "core/network/http/http_response.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace verdane {

enum class HttpFailureKind {
    cancel,
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    // An answer with a status outside 200..299; the failure carries it.
    badResponse,
    connectionError,
    unknown,
};

class HttpClientException : public std::exception {
public:
    HttpClientException(HttpFailureKind kind, HttpRequestOptions requestOptions, QString message,
                        std::exception_ptr error = nullptr, std::optional<HttpResponse> response = std::nullopt);

    HttpFailureKind kind() const { return kind_; }
    const HttpRequestOptions& requestOptions() const { return requestOptions_; }
    HttpRequestOptions& requestOptions() { return requestOptions_; }
    const std::optional<HttpResponse>& response() const { return response_; }
    const std::exception_ptr& error() const { return error_; }
    const QString& message() const { return message_; }

    // Whether the underlying error is of type E (or derives from it).
    template <typename E>
    const E* errorAs() const;

    const char* what() const noexcept override;

    // The failure of a request whose cancel token was cancelled.
    static HttpClientException cancelled(HttpRequestOptions requestOptions);
    // Any error raised while a request ran: a client failure as it is, anything else of unknown kind.
    static HttpClientException from(std::exception_ptr error, HttpRequestOptions requestOptions);

private:
    HttpFailureKind kind_;
    HttpRequestOptions requestOptions_;
    QString message_;
    std::exception_ptr error_;
    std::optional<HttpResponse> response_;
    mutable std::string what_;
};

// An underlying error that is only a text (such as "ACCOUNT_CHANGED").
class HttpErrorText : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override { return message(); }
};

template <typename E>
const E* HttpClientException::errorAs() const {
    if (!error_) {
        return nullptr;
    }
    try {
        std::rethrow_exception(error_);
    } catch (const E& e) {
        return &e;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace verdane
