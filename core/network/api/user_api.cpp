/*
 * Sends requests for one signed-in user and turns the answers into plain data or a
 * UserApiException; it also converts objects, lists and timestamps from JSON. The verbs funnel
 * into `request`, which hands everything to the coroutine `send`. That checks the read scope and
 * the user, fills the options, picks the route (snapshot, cached read or direct write) and opens
 * the envelope. Failures thrown by the HTTP client go through `clientFailure`, and answers whose
 * envelope refuses go through `envelopeFailure`.
 */
#include "core/network/api/user_api.h"

#include "core/network/diagnostics/diagnostic_interceptor.h"
#include "core/diagnostics/network_diagnostic.h"
#include "core/network/diagnostics/network_error_classification.h"
#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/network/snapshots/cached_get.h"
#include "core/network/snapshots/read_snapshot.h"
#include "core/network/api/request_extra.h"
#include "core/network/api/service_envelope.h"
#include "core/patterns/anchored_expression.h"
#include "core/platform/local_time.h"

#include <QRegularExpression>
#include <QStringList>

#include <chrono>
#include <cmath>

namespace verdane {
namespace {

const QString kGenericMessage = QStringLiteral("操作未完成，请查看错误详情或稍后重试");
const QString kMemoryEditsPath = QStringLiteral("/me/memory/edits");
constexpr std::chrono::seconds kMemoryEditsReceiveTimeout{150};
constexpr qint64 kMaxEpochMillis = 8'640'000'000'000'000;

// The failure envelope's data; none when it holds none.
std::optional<Json> dataOf(const Json& object) {
    const Json& data = service_envelope::data(object);
    return data.is_null() ? std::nullopt : std::optional<Json>(data);
}

// Needs an object body, which `send` has checked. A refusal can arrive under a successful HTTP
// status, so an envelope code from 400 to 599 then becomes the status: HTTP 200 with code 409
// gives 409, while code 1001 leaves 200.
UserApiException envelopeFailure(const HttpResponse& response) {
    const Json& body = response.json();
    int status = response.statusCode;
    auto code = body.find("code");
    if (status >= 200 && status <= 299 && code != body.end() && code->is_number_integer()) {
        const auto value = code->get<qint64>();
        if (value >= 400 && value <= 599) {
            status = static_cast<int>(value);
        }
    }
    auto message = body.find("message");
    const QString shown = UserApi::_safeApiMessage(message == body.end() ? nullptr : &*message);
    return UserApiException(
        withDiagnosticReference(shown, response.requestOptions),
        {.errorCode = service_envelope::errorCode(body), .statusCode = status, .data = dataOf(body)});
}

// Uses the first diagnostic step among the client's interceptors; its exception is rethrown here
// only to read the message as an AppException. A client without that step falls back to the
// failure's own message.
QString diagnosticMessage(const HttpClient& client, const HttpClientException& failure) {
    for (const auto& step : client.interceptors()) {
        if (auto diagnostics = std::dynamic_pointer_cast<DiagnosticInterceptor>(step)) {
            try {
                std::rethrow_exception(diagnosticException(failure, *diagnostics->store()));
            } catch (const AppException& shown) {
                return shown.message();
            }
        }
    }
    return withDiagnosticReference(failure.message(), failure.requestOptions());
}

// Starts from NETWORK_UNAVAILABLE. An answer with an object body replaces that code with the
// service's own, or with none if it names none; any other body keeps it beside the HTTP status.
// Only a failure without an answer can set `networkUnavailable`, and only for the listed codes.
UserApiException clientFailure(const HttpClient& client, const HttpClientException& failure) {
    static const QStringList networkCodes{"NET_CONNECT_TIMEOUT", "NET_SEND_TIMEOUT",      "NET_RECEIVE_TIMEOUT",
                                          "NET_DNS_FAILED",      "NET_CONNECTION_FAILED", "NET_CONNECTION_REFUSED",
                                          "NET_CONNECTION_RESET"};
    UserApiExceptionFields fields;
    fields.errorCode = QStringLiteral("NETWORK_UNAVAILABLE");
    if (const auto& response = failure.response()) {
        fields.statusCode = response->statusCode;
        const Json& body = response->json();
        if (body.is_object()) {
            fields.errorCode = service_envelope::errorCode(body);
            fields.data = dataOf(body);
        }
    } else {
        fields.networkUnavailable = networkCodes.contains(classifyNetworkError(failure).code);
    }
    return UserApiException(diagnosticMessage(client, failure), std::move(fields));
}

QCoro::Task<Json> send(std::shared_ptr<HttpClient> client, QString userId, QString method, QString path,
                       UserApiRequest arguments) {
    // Taken before the first suspension, so the whole read stays with the snapshot that was
    // current when it was requested.
    const std::shared_ptr<ReadSnapshot> snapshot = ReadSnapshot::current();
    if (method != QLatin1String("GET")) {
        ReadSnapshot::requireOutsideReadScope();
    }
    if (userId.isEmpty() || userId == QLatin1String("guest")) {
        throw UserApi::signedOut();
    }
    HttpOptions options;
    options.method = method;
    options.headers = std::move(arguments.headers);
    options.extra.insert(requestExtra::expectedUserId, userId);
    // After a lost answer nobody can tell whether a write was applied, so the retry step must not
    // repeat it.
    if (method != QLatin1String("GET")) {
        options.extra.insert(requestExtra::disableRetry, true);
    }
    options.skipSucceededData = arguments.dataUnread;
    // The whole path is compared, so a longer path that merely begins this way keeps the usual
    // timeout.
    if (path == kMemoryEditsPath) {
        options.receiveTimeout = kMemoryEditsReceiveTimeout;
    }
    HttpResponse response;
    try {
        if (method == QLatin1String("GET") && snapshot) {
            auto pendingResponse = snapshot->get(client, path, arguments.cancelToken, options, arguments.query);
            response = co_await std::move(pendingResponse);
        } else if (method == QLatin1String("GET")) {
            auto pendingResponse = cachedGet(client, path, options, arguments.query, arguments.cancelToken);
            response = co_await std::move(pendingResponse);
        } else {
            options.cancelToken = arguments.cancelToken;
            // When both are given the form wins over the JSON body; with neither, the request goes
            // out with an empty RequestBody. The GET branches above ignore both.
            RequestBody body;
            // The body moves on: a large document or form is never copied here.
            if (arguments.form) {
                body = std::move(*arguments.form);
            } else if (arguments.body) {
                body = std::move(*arguments.body);
            }
            auto pendingResponse = client->request(path, std::move(body), arguments.query, options);
            response = co_await std::move(pendingResponse);
        }
    } catch (const HttpClientException& failure) {
        throw clientFailure(*client, failure);
    }
    const Json& body = response.json();
    if (!body.is_object()) {
        throw UserApi::badResponseShape();
    }
    if (service_envelope::succeeded(body)) {
        // The answer's "data" moves out of the envelope: a page of records is not copied.
        Json& envelope = std::get<Json>(response.data);
        const auto data = envelope.find("data");
        co_return data == envelope.end() ? Json() : std::move(*data);
    }
    throw envelopeFailure(response);
}

}  // namespace

UserApi::UserApi(std::shared_ptr<HttpClient> client, QString userId)
    : client_(std::move(client)), userId_(std::move(userId)) {}

// Not a coroutine itself: the members are read only while the arguments are copied, before the
// task is returned, so the task keeps no pointer to this object.
QCoro::Task<Json> UserApi::request(QString method, QString path, UserApiRequest arguments) const {
    return send(client_, userId_, std::move(method), std::move(path), std::move(arguments));
}

QCoro::Task<Json> UserApi::get(QString path, QueryParameters query) const {
    return request(QStringLiteral("GET"), std::move(path), {.query = std::move(query)});
}

QCoro::Task<Json> UserApi::post(QString path, std::optional<Json> body, HttpHeaders headers) const {
    return request(QStringLiteral("POST"), std::move(path), {.body = std::move(body), .headers = std::move(headers)});
}

QCoro::Task<Json> UserApi::put(QString path, std::optional<Json> body, HttpHeaders headers,
                               QueryParameters query) const {
    return request(QStringLiteral("PUT"), std::move(path),
                   {.body = std::move(body), .query = std::move(query), .headers = std::move(headers)});
}

QCoro::Task<Json> UserApi::deleteRequest(QString path, HttpHeaders headers) const {
    return request(QStringLiteral("DELETE"), std::move(path), {.headers = std::move(headers)});
}

const UserApiException& UserApi::signedOut() {
    // One shared instance; `throw` copies it, so callers never alter the original.
    static const UserApiException refusal(QStringLiteral("请先登录"));
    return refusal;
}

const UserApiException& UserApi::badResponseShape() {
    static const UserApiException failure(QStringLiteral("服务器响应格式不正确"));
    return failure;
}

// An absent or non-text message, an empty one, one above 500 UTF-16 units (500 itself passes) and
// one that looks like markup or a stack trace all give the generic text. The pattern catches "<b>"
// and "at Foo.bar" in any letter case. With Unicode properties on, a Chinese character counts as a
// word character, so "at" directly after one does not start a match.
QString UserApi::_safeApiMessage(const Json* message) {
    static const QRegularExpression unsafe(
        QStringLiteral(R"(<[^>]+>|Exception:|Stacktrace|\bat \w+\.)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (message == nullptr || !message->is_string()) {
        return kGenericMessage;
    }
    const QString text = json::toQt(message->get<std::string>());
    if (text.isEmpty() || text.size() > 500 || unsafe.match(text).hasMatch()) {
        return kGenericMessage;
    }
    return text;
}

Json objectJson(const Json& value) {
    if (!value.is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    return value;
}

// All or nothing: one element that is no object fails the whole list with the object error, not
// the list error. An empty array gives an empty vector.
std::vector<Json> objectList(const Json& value) {
    if (!value.is_array()) {
        throw DataFormatException(QStringLiteral("缺少列表数据"), DataOperation::apiList);
    }
    std::vector<Json> out;
    out.reserve(value.size());
    for (const Json& element : value) {
        out.push_back(objectJson(element));
    }
    return out;
}

qint64 dateTimeToEpochMillis(const QDateTime& time) { return time.toMSecsSinceEpoch(); }

std::optional<qint64> nullableDateTimeToEpochMillis(const std::optional<QDateTime>& time) {
    return time ? std::optional(dateTimeToEpochMillis(*time)) : std::nullopt;
}

namespace {

QDateTime fromMillis(qint64 millis) {
    // Both bounds are themselves allowed; negative counts lie before 1970.
    if (millis > kMaxEpochMillis || millis < -kMaxEpochMillis) {
        throw ArgumentError(QStringLiteral("Value %1 out of range").arg(millis));
    }
    return localTime::fromMSecsSinceEpoch(millis);
}

[[noreturn]] void unreadable() {
    throw DataFormatException(QStringLiteral("无法读取记录日期"), DataOperation::readTimestamp);
}

}  // namespace

// Tries integer, float, then text. A count out of range raises ArgumentError, while a value of
// another kind or an unparsable text raises DataFormatException, so callers can meet either.
QDateTime dateTimeFromEpochMillis(const Json& value) {
    if (value.is_number_integer()) {
        return fromMillis(value.get<qint64>());
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) {
            unreadable();
        }
        // The range is tested before the cast because converting a double beyond qint64, such as
        // 1e300, is undefined behaviour; NaN would slip past this comparison and is refused above.
        // The cast then drops the fraction toward zero: -1.9 becomes -1.
        if (std::fabs(number) > static_cast<double>(kMaxEpochMillis)) {
            throw ArgumentError(QStringLiteral("Value out of range"));
        }
        return fromMillis(static_cast<qint64>(std::trunc(number)));
    }
    if (value.is_string()) {
        const QString text = json::toQt(value.get<std::string>()).trimmed();
        static const QRegularExpression wholeNumber = anchoredExpression(QStringLiteral("[+-]?[0-9]+"));
        // Digits alone are always a count, never a compact date: "20240101" means 20,240,101 ms,
        // about five and a half hours after the epoch. `ok` turns false when the digits overflow
        // qint64.
        if (wholeNumber.match(text).hasMatch()) {
            bool ok = false;
            const qint64 millis = text.toLongLong(&ok);
            if (!ok) {
                throw ArgumentError(QStringLiteral("Value out of range"));
            }
            return fromMillis(millis);
        }
        if (auto parsed = parseIsoDateTime(text)) {
            return *parsed;
        }
        // Second try for the form with a blank: "2024-05-01 10:00:00" becomes
        // "2024-05-01T10:00:00". Only the first blank changes, and trimming has already removed
        // those at the ends.
        QString withT = text;
        const qsizetype blank = withT.indexOf(QLatin1Char(' '));
        if (blank >= 0) {
            withT[blank] = QLatin1Char('T');
            if (auto parsed = parseIsoDateTime(withT)) {
                return *parsed;
            }
        }
    }
    unreadable();
}

std::optional<QDateTime> nullableDateTimeFromEpochMillis(const Json& value) {
    // Only JSON null means no date; any other unreadable value still throws, and null given to the
    // plain version throws too.
    if (value.is_null()) {
        return std::nullopt;
    }
    return dateTimeFromEpochMillis(value);
}

}  // namespace verdane
