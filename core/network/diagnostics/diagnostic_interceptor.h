#pragma once
// The first step of every chain that reaches the service: tags each attempt
// with a fresh "X-Client-Request-Id", times it and leaves one diagnostics
// event per attempt, and turns failures into the exceptions the user sees,
// ending in a reference support can look up.
#include "core/diagnostics/network_diagnostic.h"
#include "core/network/api/interceptor.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace verdane {

class DiagnosticStore;

class DiagnosticInterceptor : public Interceptor {
public:
    explicit DiagnosticInterceptor(std::shared_ptr<DiagnosticStore> store);

    QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override;
    QCoro::Task<ResponseResult> onResponse(HttpResponse response) override;
    QCoro::Task<FailureResult> onError(HttpClientException failure) override;

    // Records the failure into its request unless that already carries a failed event.
    void ensureErrorRecorded(HttpClientException& failure) const;

    const std::shared_ptr<DiagnosticStore>& store() const { return store_; }

private:
    std::shared_ptr<DiagnosticStore> store_;
};

// A NetworkException (no answer) or a ServerException (an answer) whose
// message is ready to show (the service's own message cut by
// shownServiceMessage), recording the failure first if nothing did.
std::exception_ptr diagnosticException(HttpClientException failure, DiagnosticStore& store);

// The message with "\n[<business code or code> · <event id>]" appended when
// the request's event is failed; otherwise the message unchanged.
QString withDiagnosticReference(const QString& message, const HttpRequestOptions& request);

// The event recorded for the request, if any.
std::optional<NetworkDiagnostic> recordedDiagnostic(const HttpRequestOptions& request);

}  // namespace verdane
