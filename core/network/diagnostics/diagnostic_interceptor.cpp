/*
 * Records a diagnostics event for each request attempt and builds the exceptions shown to the user
 * from failed ones. onRequest puts an id in the headers and a stopwatch in the request's extra
 * map; onResponse and onError then call record, which reads both back, stores the event and leaves
 * a copy in the same map. That copy is the link to the later steps: recordedDiagnostic reads it,
 * ensureRecorded uses it to avoid recording a failure twice, and withDiagnosticReference takes the
 * reference from it. diagnosticException therefore makes sure of the event before it composes the
 * message.
 */
#include "core/network/diagnostics/diagnostic_interceptor.h"

#include "core/diagnostics/diagnostic_explanation.h"
#include "core/diagnostics/diagnostic_sanitizers.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/diagnostics/network_error_classification.h"
#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/error/shown_service_message.h"
#include "core/network/api/request_extra.h"
#include "core/network/windows_http/windows_http_error.h"
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace verdane {
namespace {

const QString kClientRequestIdHeader = QStringLiteral("X-Client-Request-Id");

// What only a failure can tell about itself. An answered request passes the defaults, so its event
// has the cause "none" even when its code is BUSINESS_ERROR.
struct RecordDetails {
    QString cause = QStringLiteral("none");
    std::optional<QString> errorType;
    QStringList frames;
    std::optional<DataOperation> localOperation;
    std::optional<qint64> osCode;
    std::optional<QString> tlsReason;
    std::optional<QString> transportPhase;
};

QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool carriesFailedEvent(const HttpRequestOptions& request) {
    const std::optional<NetworkDiagnostic> event = recordedDiagnostic(request);
    return event && event->failed();
}

// Null when there is no response or when the body is not an object, such as a list. The pointer
// refers into the response's own body, so it must not outlive the response.
const Json* bodyMap(const HttpResponse* response) {
    if (response == nullptr) {
        return nullptr;
    }
    const Json& body = response->json();
    return body.is_object() ? &body : nullptr;
}

// Nothing comes back both when the key is absent and when safeCode yields nothing for its value;
// callers then fall back to the classified code.
std::optional<QString> serverErrorCode(const Json* body) {
    if (body == nullptr) {
        return std::nullopt;
    }
    auto found = body->find("errorCode");
    return found == body->end() ? std::nullopt : safeCode(*found);
}

// The unqualified name of the error's type ("WindowsHttpError"), as the event keeps it.
QString errorTypeName(const std::exception_ptr& error) {
    if (!error) {
        return QStringLiteral("NoUnderlyingError");
    }
    // Reads the type from the exception pointer without rethrowing it, which works for types this
    // code does not know. The call is specific to the GCC and Clang C++ runtime, as is the
    // demangling below.
    const std::type_info* type = error.__cxa_exception_type();
    if (type == nullptr) {
        return QStringLiteral("NoUnderlyingError");
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    // If demangling fails, the raw type name is kept instead.
    QString name = QString::fromLatin1(status == 0 && demangled != nullptr ? demangled : type->name());
    // The demangler allocates with malloc, so the text must be released with free; a null pointer
    // is fine here.
    std::free(demangled);
    static const QRegularExpression qualifier(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*::"));
    // The pattern strips named scopes, so "verdane::WindowsHttpError" becomes "WindowsHttpError".
    // The parentheses of an anonymous namespace do not match it and need the second removal.
    return name.remove(qualifier).remove(QStringLiteral("(anonymous namespace)::"));
}

// The route template of the request's address. It depends on the path alone,
// never on the query, and a client's requests share a few paths, so each
// thread keeps the templates of the addresses it met without their queries.
QString requestRoute(const HttpRequestOptions& request) {
    constexpr qsizetype kMostKept = 256;
    thread_local QHash<std::pair<QString, QString>, QString> known;
    // Shares the texts of the request: looking up makes no string.
    const std::pair<QString, QString> key{request.baseUrl, request.path};
    if (const auto found = known.constFind(key); found != known.cend()) {
        return *found;
    }
    // Bounds the memory of each thread: the 257th distinct address empties the table before it is
    // added, and templates are then computed anew as they are needed.
    if (known.size() >= kMostKept) {
        known.clear();
    }
    // Copies only the base address and path, so the query cannot get into the route.
    HttpRequestOptions address;
    address.baseUrl = request.baseUrl;
    address.path = request.path;
    return *known.insert(key, safeRoute(address.uri()));
}

RecordDetails failureDetails(const HttpClientException& failure, const NetworkErrorClassification& classified) {
    RecordDetails details;
    details.cause = classified.cause;
    details.osCode = classified.osCode;
    details.tlsReason = tlsFailureReason(failure.error());
    details.errorType = errorTypeName(failure.error());
    if (const auto* transport = failure.errorAs<WindowsHttpError>()) {
        // Only these four stages reach the event; with another one the phase stays empty.
        static const QStringList phases{"connect", "send", "receive", "read"};
        if (phases.contains(transport->stage())) {
            details.transportPhase = transport->stage();
        }
    }
    // A body that could not be read also names the operation that failed and its stack locations,
    // the latter passed through safeStackLocations first.
    if (const auto* unreadable = failure.errorAs<DataFormatException>()) {
        details.localOperation = unreadable->operation();
        details.frames = safeStackLocations(unreadable->stackTrace().join(QLatin1Char('\n')));
    }
    return details;
}

// Builds the event from the request, the response if there is one, and the failure's details. It
// changes the request it is given, so callers must pass the options that travel on with the
// response or failure, not a copy.
void record(DiagnosticStore& store, HttpRequestOptions& request, QString code, const HttpResponse* response,
            const RecordDetails& details) {
    qint64 elapsedMs = 0;
    const QVariant stopwatch = request.extra.value(requestExtra::diagnosticStopwatch);
    // A request that never went through onRequest has no stopwatch, and its event then shows 0 ms.
    if (stopwatch.canConvert<QElapsedTimer>()) {
        const QElapsedTimer timer = stopwatch.value<QElapsedTimer>();
        elapsedMs = timer.isValid() ? timer.elapsed() : 0;
    }
    std::optional<QString> serverId;
    if (response != nullptr) {
        if (const std::optional<QString> header = response->singleHeader(QStringLiteral("x-request-id"))) {
            serverId = validId(*header);
        }
    }
    // A fresh id only when the request carries no usable one (value_or would make one every time).
    std::optional<QString> sentId = validId(request.headers.text(kClientRequestIdHeader).value_or(QString()));
    const QString id = sentId ? std::move(*sentId) : newRequestId();
    const Json* body = bodyMap(response);
    // An error status whose body has a text message came with the service's own explanation, so it
    // is recorded as BUSINESS_ERROR. A 502 with an HTML page stays HTTP_ERROR.
    if (code == QLatin1String("HTTP_ERROR") && body != nullptr && body->contains("message") &&
        (*body)["message"].is_string()) {
        code = QStringLiteral("BUSINESS_ERROR");
    }
    // Says where the outcome came from, and the order of the tests matters. A local mark wins over
    // everything, then a missing response gives "none"; a response without a usable x-request-id
    // gives "http", and only one that has it remains "backend".
    QString source = QStringLiteral("backend");
    if (!request.extra.value(requestExtra::localDiagnosticCode).isNull()) {
        source = QStringLiteral("local");
    } else if (response == nullptr) {
        source = QStringLiteral("none");
    } else if (!serverId) {
        source = QStringLiteral("http");
    }
    NetworkDiagnostic event;
    event.id = id;
    // Kept events hold their time in UTC, whatever the zone given here.
    event.at = QDateTime::currentDateTimeUtc();
    event.code = std::move(code);
    event.method = safeMethod(request.method);
    event.route = requestRoute(request);
    event.elapsedMs = elapsedMs;
    event.serverId = serverId;
    event.status = response != nullptr ? std::optional(response->statusCode) : std::nullopt;
    event.businessCode = serverErrorCode(body);
    event.osCode = details.osCode;
    event.tlsReason = details.tlsReason;
    event.errorType = details.errorType;
    event.transportPhase = details.transportPhase;
    event.localOperation = details.localOperation;
    event.frames = details.frames;
    event.cause = details.cause;
    event.responseSource = source;
    // The copy in the request lets later steps find this event without searching the store.
    request.extra.insert(requestExtra::networkDiagnostic, QVariant::fromValue(event));
    store.add(event);
}

void recordFailure(DiagnosticStore& store, HttpClientException& failure) {
    const NetworkErrorClassification classified = classifyNetworkError(failure);
    const RecordDetails details = failureDetails(failure, classified);
    const HttpResponse* response = failure.response() ? &*failure.response() : nullptr;
    record(store, failure.requestOptions(), classified.code, response, details);
}

// Also records an "OK" event's request whose answer later failed.
void ensureRecorded(DiagnosticStore& store, HttpClientException& failure) {
    const std::optional<NetworkDiagnostic> event = recordedDiagnostic(failure.requestOptions());
    if (!event || event->code == QLatin1String("OK")) {
        recordFailure(store, failure);
    }
}

// Judges an answer by its envelope, not by its HTTP status. A JSON body {"code":500} gives
// BUSINESS_ERROR, {"code":"200"} gives NET_RESPONSE_INVALID because the code is text, and
// {"data":1} gives OK because a missing code is accepted.
QString answerCode(const HttpResponse& response) {
    const HttpRequestOptions& request = response.requestOptions;
    const Json* body = bodyMap(&response);
    // Status 204 has no content, so an absent body is no fault there.
    if (request.responseType == ResponseType::json && response.statusCode != 204) {
        const bool codeIsNumber = body != nullptr && body->contains("code") && (*body)["code"].is_number();
        // For the verification code path a missing code is invalid as well, so there only a
        // numeric code gets past this test.
        if (body == nullptr || (body->contains("code") && !codeIsNumber) ||
            (!codeIsNumber && request.uri().path().endsWith(QLatin1String("/auth/sendVerificationCode")))) {
            return QStringLiteral("NET_RESPONSE_INVALID");
        }
    }
    if (body != nullptr && body->contains("code") && (*body)["code"].is_number() && (*body)["code"] != 200) {
        return QStringLiteral("BUSINESS_ERROR");
    }
    return QStringLiteral("OK");
}

// Looks only at the first value of the header: "en-US" counts, while "fr" followed by "en" does
// not. The value is compared case-sensitively, the header name is not.
bool asksForEnglish(const HttpRequestOptions& request) {
    for (const HttpHeaders::Entry& entry : request.headers.entries()) {
        if (entry.name.compare(QLatin1String("accept-language"), Qt::CaseInsensitive) == 0) {
            const QStringList values = headerValueTexts(entry.value);
            if (!entry.value.isNull() && !values.isEmpty() && values.first().startsWith(QLatin1String("en"))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

DiagnosticInterceptor::DiagnosticInterceptor(std::shared_ptr<DiagnosticStore> store) : store_(std::move(store)) {}

QCoro::Task<Interceptor::RequestResult> DiagnosticInterceptor::onRequest(HttpRequestOptions options) {
    // A repeated attempt may arrive with the id of the one before; replacing it gives each attempt
    // its own reference.
    options.headers.remove(kClientRequestIdHeader);
    options.headers.set(kClientRequestIdHeader, newRequestId());
    QElapsedTimer stopwatch;
    stopwatch.start();
    options.extra.insert(requestExtra::diagnosticStopwatch, QVariant::fromValue(stopwatch));
    // An event left from an earlier attempt would make ensureRecorded skip this attempt's failure
    // and would lend its reference to the wrong message.
    options.extra.remove(requestExtra::networkDiagnostic);
    co_return options;
}

QCoro::Task<Interceptor::ResponseResult> DiagnosticInterceptor::onResponse(HttpResponse response) {
    record(*store_, response.requestOptions, answerCode(response), &response, RecordDetails{});
    co_return response;
}

QCoro::Task<Interceptor::FailureResult> DiagnosticInterceptor::onError(HttpClientException failure) {
    // A cancellation that follows a recorded failure must not replace that event, or the reference
    // would point to REQUEST_CANCELLED instead of the real cause.
    if (failure.kind() == HttpFailureKind::cancel && carriesFailedEvent(failure.requestOptions())) {
        co_return failure;
    }
    recordFailure(*store_, failure);
    co_return failure;
}

void DiagnosticInterceptor::ensureErrorRecorded(HttpClientException& failure) const {
    ensureRecorded(*store_, failure);
}

// Returns a copy; changing it affects neither the request nor the store.
std::optional<NetworkDiagnostic> recordedDiagnostic(const HttpRequestOptions& request) {
    const QVariant stored = request.extra.value(requestExtra::networkDiagnostic);
    if (!stored.canConvert<NetworkDiagnostic>()) {
        return std::nullopt;
    }
    return stored.value<NetworkDiagnostic>();
}

QString withDiagnosticReference(const QString& message, const HttpRequestOptions& request) {
    const std::optional<NetworkDiagnostic> event = recordedDiagnostic(request);
    if (!event || !event->failed()) {
        return message;
    }
    // The service's own code takes precedence over ours, so a failure may end in
    // "[SMS_RATE_LIMITED · id]" although its event's code is BUSINESS_ERROR.
    return message + QStringLiteral("\n[") + event->businessCode.value_or(event->code) + QStringLiteral(" \u00B7 ") +
           event->id + QLatin1Char(']');
}

std::exception_ptr diagnosticException(HttpClientException failure, DiagnosticStore& store) {
    // Must come first, since the reference appended below is read from the recorded event.
    ensureRecorded(store, failure);
    const NetworkErrorClassification classified = classifyNetworkError(failure);
    const HttpResponse* response = failure.response() ? &*failure.response() : nullptr;
    const Json* body = bodyMap(response);
    const std::optional<QString> serverCode = serverErrorCode(body);
    QString message =
        diagnosticExplanation(serverCode.value_or(classified.code), asksForEnglish(failure.requestOptions()));
    // For these codes our explanation stays, even when the body brings a message of its own.
    static const QStringList smsCodes{"SMS_PROVIDER_REJECTED", "SMS_PROVIDER_UNAVAILABLE", "SMS_RATE_LIMITED"};
    if (body != nullptr && !(serverCode && smsCodes.contains(*serverCode))) {
        auto found = body->find("message");
        if (found != body->end() && found->is_string()) {
            const QString serviceMessage = json::toQt(found->get<std::string>());
            const QString trimmed = serviceMessage.trimmed();
            // Trimming serves only this test, which rejects blank texts and the literal word
            // "null"; the message itself is passed on untrimmed.
            if (!trimmed.isEmpty() && trimmed != QLatin1String("null")) {
                message = shownServiceMessage(serviceMessage);
            }
        }
    }
    message = withDiagnosticReference(message, failure.requestOptions());
    if (response == nullptr) {
        return std::make_exception_ptr(NetworkException(message));
    }
    ServerExceptionFields fields;
    fields.code = response->statusCode;
    fields.errorCode = serverCode;
    // A null data entry is treated like a missing one, so the field stays empty in both cases.
    if (body != nullptr && body->contains("data") && !(*body)["data"].is_null()) {
        fields.data = (*body)["data"];
    }
    return std::make_exception_ptr(ServerException(message, std::move(fields)));
}

}  // namespace verdane
