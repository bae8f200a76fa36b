/*
 * Drives the diagnostic interceptor by hand, without a client or a network, and checks the events
 * it records and the exceptions built from them. A request passes onRequest first, which gives it
 * an id and a stopwatch; a made-up answer or failure then goes through onResponse or onError. The
 * resulting event is read from the request options that come back, or from the store they share.
 * The later tests turn failures into the exceptions a caller sees and search the report and log
 * file for credentials.
 */
#include "core/network/diagnostics/diagnostic_interceptor.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/error/app_exceptions.h"
#include "core/network/api/request_extra.h"
#include "core/network/windows_http/windows_http_error.h"
#include "tests/support/diagnostic_store_fixture.h"
#include "tests/support/qt_printers.h"

#include <QRegularExpression>

namespace verdane::test {
namespace {

// Replaces the client's chain with three small steps: sent() prepares a request, then answered()
// or failedWith() finishes it. The store belongs to one test, so the event counts include only
// that test's own steps.
class DiagnosticInterceptorTest : public DiagnosticStoreFixture {
protected:
    // Declared before the interceptor because members are initialized in this order and the
    // interceptor is built from the store.
    std::shared_ptr<DiagnosticStore> store{initializedStore()};
    DiagnosticInterceptor interceptor{store};

    // Returns the request as the interceptor passes it on, with its new id header. If the
    // interceptor ended the request instead, std::get would throw and fail the test.
    HttpRequestOptions sent(QString method, QString path, HttpHeaders headers = {}) {
        HttpRequestOptions request;
        request.method = std::move(method);
        request.baseUrl = QStringLiteral("https://api.example.com/api");
        request.path = std::move(path);
        request.headers = std::move(headers);
        Interceptor::RequestResult result = await(interceptor.onRequest(request));
        return std::get<HttpRequestOptions>(std::move(result));
    }

    // Only puts a response together; nothing is recorded until it goes through the interceptor.
    static HttpResponse answer(HttpRequestOptions request, int status, ResponseData data,
                               HttpResponseHeaders headers = {}) {
        HttpResponse response;
        response.requestOptions = std::move(request);
        response.statusCode = status;
        response.data = std::move(data);
        response.headers = std::move(headers);
        return response;
    }

    // The event is looked up on the response that comes back, not on the one handed in. EXPECT is
    // used because ASSERT cannot return from a function with a result; an empty event stands in so
    // the caller's checks can go on.
    NetworkDiagnostic answered(HttpResponse response) {
        HttpResponse passed = std::get<HttpResponse>(await(interceptor.onResponse(std::move(response))));
        std::optional<NetworkDiagnostic> event = recordedDiagnostic(passed.requestOptions);
        EXPECT_TRUE(event.has_value());
        return event.value_or(NetworkDiagnostic{});
    }

    // Tests must read the event from the returned failure, whose request options carry it.
    HttpClientException failedWith(HttpClientException failure) {
        return std::get<HttpClientException>(await(interceptor.onError(std::move(failure))));
    }
};

TEST_F(DiagnosticInterceptorTest, EachAttemptGetsOneFreshRequestId) {
    // Starts with an id header already present, and the next statement sets it again in another
    // letter case, so a case-sensitive replacement would leave a stale one behind.
    HttpHeaders headers{{QStringLiteral("x-client-request-id"), QStringLiteral("old")},
                        {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    headers.set(QStringLiteral("X-CLIENT-REQUEST-ID"), QStringLiteral("older"));
    HttpRequestOptions first = sent(QStringLiteral("GET"), QStringLiteral("/goals"), headers);
    // Counts the entries one by one, since asking for the header's text gives a single value and
    // would not reveal a duplicate.
    int idHeaders = 0;
    for (const HttpHeaders::Entry& entry : first.headers.entries()) {
        idHeaders += entry.name.compare(QLatin1String("x-client-request-id"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    }
    EXPECT_EQ(idHeaders, 1);
    const QString id = first.headers.text(QStringLiteral("X-Client-Request-Id")).value_or(QString());
    // The shape of a random version 4 UUID in lower case: the third group begins with 4 and the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
            .match(id)
            .hasMatch())
        << id.toStdString();
    EXPECT_TRUE(first.extra.contains(requestExtra::diagnosticStopwatch));

    const NetworkDiagnostic event = answered(answer(first, 200, Json{{"code", 200}}));
    EXPECT_EQ(event.id, id);

    // A retry starts from the recorded request: new id, no event until it records anew.
    HttpRequestOptions retry = std::get<HttpRequestOptions>(await(interceptor.onRequest(first)));
    // A retry must not reuse the id, or two attempts could not be told apart at the service.
    EXPECT_NE(retry.headers.text(QStringLiteral("X-Client-Request-Id")), id);
    EXPECT_FALSE(recordedDiagnostic(retry).has_value());
}

TEST_F(DiagnosticInterceptorTest, AnswerCodes) {
    struct Case {
        const char* name;
        const char* path;
        int status;
        ResponseData data;
        ResponseType type;
        const char* code;
    };
    // For a JSON request a 200 needs a JSON object; a missing code is accepted, except on the
    // send-code path, but a code that is text or null is not. The number 200.0 counts as 200. A
    // 204 without a body and a bytes download pass without an envelope.
    const std::vector<Case> cases{
        {"204 without body", "/goals/1", 204, std::monostate{}, ResponseType::json, "OK"},
        {"text to a JSON request", "/goals/1", 200, Json("<html>"), ResponseType::json, "NET_RESPONSE_INVALID"},
        {"empty 200", "/goals/1", 200, Json(), ResponseType::json, "NET_RESPONSE_INVALID"},
        {"code as text", "/goals/1", 200, Json{{"code", "200"}}, ResponseType::json, "NET_RESPONSE_INVALID"},
        {"code null", "/goals/1", 200, Json{{"code", nullptr}}, ResponseType::json, "NET_RESPONSE_INVALID"},
        {"no code", "/goals/1", 200, Json{{"data", 1}}, ResponseType::json, "OK"},
        {"no code on send-code", "/auth/sendVerificationCode", 200, Json{{"data", 1}}, ResponseType::json,
         "NET_RESPONSE_INVALID"},
        {"send-code answered", "/auth/sendVerificationCode", 200, Json{{"code", 200}}, ResponseType::json, "OK"},
        {"code 401", "/goals/1", 200, Json{{"code", 401}, {"message", "no"}}, ResponseType::json, "BUSINESS_ERROR"},
        {"code 200.0", "/goals/1", 200, Json{{"code", 200.0}}, ResponseType::json, "OK"},
        {"bytes download", "/files/url", 200, QByteArray("\x89PNG"), ResponseType::bytes, "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequestOptions request = sent(QStringLiteral("POST"), QString::fromLatin1(c.path));
        // Set after the request step but before the answer, because the answer is judged by the
        // type its request asked for.
        request.responseType = c.type;
        const NetworkDiagnostic event = answered(answer(request, c.status, c.data));
        EXPECT_EQ(event.code, QString::fromLatin1(c.code));
        // The event keeps the HTTP status: a body with code 401 in an HTTP 200 gives
        // BUSINESS_ERROR with status 200.
        EXPECT_EQ(event.status, c.status);
        EXPECT_EQ(event.method, QStringLiteral("POST"));
        // The event must be in the store as well as on the request, since the two are read by
        // different callers.
        ASSERT_TRUE(store->findById(event.id).has_value());
    }
}

TEST_F(DiagnosticInterceptorTest, AnswerEventNamesServerIdSourceAndBusinessCode) {
    // Given in capitals to show that an accepted id is stored in lower case.
    const QString serverId = QStringLiteral("9B2F6E1C-0D5E-4C7A-8B1F-2A3C4D5E6F70");
    HttpRequestOptions request = sent(QStringLiteral("GET"), QStringLiteral("/goals/42?owner=13800138000"));
    NetworkDiagnostic event = answered(answer(request, 200, Json{{"code", 429}, {"errorCode", "SMS_RATE_LIMITED"}},
                                              {{QStringLiteral("x-request-id"), {serverId}}}));
    EXPECT_EQ(event.serverId, serverId.toLower());
    EXPECT_EQ(event.responseSource, QStringLiteral("backend"));
    EXPECT_EQ(event.businessCode, QStringLiteral("SMS_RATE_LIMITED"));
    // Both the goal number and the query with the phone number are gone from the route.
    EXPECT_EQ(event.route, QStringLiteral("/api/goals/*"));
    EXPECT_EQ(event.cause, QStringLiteral("none"));

    request = sent(QStringLiteral("GET"), QStringLiteral("/goals/42"));
    // Sends the header with two values. Neither is chosen, so the server id stays empty and the
    // source falls back to "http". The errorCode "lower" in this successful answer is not taken as
    // a business code either.
    event = answered(answer(request, 200, Json{{"code", 200}, {"errorCode", "lower"}},
                            {{QStringLiteral("x-request-id"), {serverId, serverId}}}));
    EXPECT_EQ(event.serverId, std::nullopt);
    EXPECT_EQ(event.responseSource, QStringLiteral("http"));
    EXPECT_EQ(event.businessCode, std::nullopt);
}

TEST_F(DiagnosticInterceptorTest, FailureEventCarriesTransportDetails) {
    HttpRequestOptions request = sent(QStringLiteral("GET"), QStringLiteral("/courses/7"));
    // The wrapped WindowsHttpError supplies the details: its number, 12175, becomes osCode,
    // "connect" becomes the phase, and the flags 0x10 give hostname_mismatch.
    const HttpClientException failure(
        HttpFailureKind::badCertificate, request, QStringLiteral("failed"),
        std::make_exception_ptr(WindowsHttpError(12175, QStringLiteral("connect"), 0x10)));
    const HttpClientException passed = failedWith(failure);
    const std::optional<NetworkDiagnostic> event = recordedDiagnostic(passed.requestOptions());
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->code, QStringLiteral("NET_CERTIFICATE_REJECTED"));
    EXPECT_EQ(event->cause, QStringLiteral("certificate"));
    EXPECT_EQ(event->osCode, 12175);
    EXPECT_EQ(event->tlsReason, QStringLiteral("hostname_mismatch"));
    EXPECT_EQ(event->transportPhase, QStringLiteral("connect"));
    EXPECT_EQ(event->errorType, QStringLiteral("WindowsHttpError"));
    EXPECT_EQ(event->responseSource, QStringLiteral("none"));
    // No answer arrived, so there is no status, which must differ from a status of zero.
    EXPECT_EQ(event->status, std::nullopt);

    request = sent(QStringLiteral("GET"), QStringLiteral("/courses/7"));
    // The failure kind is unknown, but the wrapped DataFormatException decides: the code becomes
    // NET_RESPONSE_INVALID, and its operation is kept. It knows no transport phase, so that stays
    // empty.
    const HttpClientException unreadable(
        HttpFailureKind::unknown, request, QStringLiteral("failed"),
        std::make_exception_ptr(DataFormatException(QStringLiteral("x"), DataOperation::windowsResponseLength)));
    const std::optional<NetworkDiagnostic> format = recordedDiagnostic(failedWith(unreadable).requestOptions());
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->code, QStringLiteral("NET_RESPONSE_INVALID"));
    EXPECT_EQ(format->localOperation, DataOperation::windowsResponseLength);
    EXPECT_EQ(format->errorType, QStringLiteral("DataFormatException"));
    EXPECT_EQ(format->transportPhase, std::nullopt);

    request = sent(QStringLiteral("GET"), QStringLiteral("/courses/7"));
    // Without a wrapped exception the event still names an error type, so the field is filled even
    // for a bare timeout.
    const std::optional<NetworkDiagnostic> bare = recordedDiagnostic(
        failedWith(HttpClientException(HttpFailureKind::receiveTimeout, request, QStringLiteral("t")))
            .requestOptions());
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->errorType, QStringLiteral("NoUnderlyingError"));
}

TEST_F(DiagnosticInterceptorTest, CancellationAfterAFailureAddsNothing) {
    HttpRequestOptions request = sent(QStringLiteral("GET"), QStringLiteral("/goals"));
    // Records the timeout first; the options of the returned failure carry that event into the
    // next step.
    const HttpClientException failed =
        failedWith(HttpClientException(HttpFailureKind::receiveTimeout, request, QStringLiteral("t"),
                                       std::make_exception_ptr(WindowsHttpError(12002, QStringLiteral("receive")))));
    ASSERT_EQ(store->events().size(), 1);
    // Cancels a request that already has a failure on record. The count stays at 1 and the code
    // remains NET_RECEIVE_TIMEOUT, so the real cause is not overwritten.
    const HttpClientException cancelled = failedWith(HttpClientException::cancelled(failed.requestOptions()));
    EXPECT_EQ(store->events().size(), 1);
    EXPECT_EQ(recordedDiagnostic(cancelled.requestOptions())->code, QStringLiteral("NET_RECEIVE_TIMEOUT"));

    // A new request with nothing on record: here the cancellation does get an event of its own,
    // the second in the store.
    HttpRequestOptions fresh = sent(QStringLiteral("GET"), QStringLiteral("/goals"));
    const HttpClientException onlyCancelled = failedWith(HttpClientException::cancelled(fresh));
    EXPECT_EQ(store->events().size(), 2);
    const std::optional<NetworkDiagnostic> event = recordedDiagnostic(onlyCancelled.requestOptions());
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->code, QStringLiteral("REQUEST_CANCELLED"));
    // A cancellation is recorded, but its message gets no reference appended.
    EXPECT_EQ(withDiagnosticReference(QStringLiteral("Request cancelled"), onlyCancelled.requestOptions()),
              QStringLiteral("Request cancelled"));
}

TEST_F(DiagnosticInterceptorTest, EnsureErrorRecordedRecordsOnlyWhatNothingRecorded) {
    // A rejection from a request step never passed the failure handlers.
    HttpRequestOptions blocked = sent(QStringLiteral("GET"), QStringLiteral("https://elsewhere.example.com/api/goals"));
    // A request step leaves its own code here, and the event takes it over in place of one derived
    // from the failure kind.
    blocked.extra.insert(requestExtra::localDiagnosticCode, QStringLiteral("CLIENT_ENDPOINT_BLOCKED"));
    HttpClientException rejection(
        HttpFailureKind::connectionError, blocked, QStringLiteral("blocked"),
        std::make_exception_ptr(HttpErrorText(QStringLiteral("已阻止非当前环境的 HTTPS API 请求"))));
    interceptor.ensureErrorRecorded(rejection);
    // The first call leaves its event on the failure, so the second finds it and adds nothing.
    interceptor.ensureErrorRecorded(rejection);
    ASSERT_EQ(store->events().size(), 1);
    const NetworkDiagnostic event = store->events().first();
    EXPECT_EQ(event.code, QStringLiteral("CLIENT_ENDPOINT_BLOCKED"));
    EXPECT_EQ(event.responseSource, QStringLiteral("local"));
    EXPECT_EQ(event.cause, QStringLiteral("other"));

    // An answer recorded as OK that a later step refused is recorded again as a failure.
    HttpRequestOptions request = sent(QStringLiteral("GET"), QStringLiteral("/goals"));
    // Records an OK for this request, the second event in the store; the refusal below reuses the
    // options that carry it.
    HttpResponse okAnswer =
        std::get<HttpResponse>(await(interceptor.onResponse(answer(request, 200, Json{{"code", 200}}))));
    HttpClientException refused(HttpFailureKind::unknown, okAnswer.requestOptions, QStringLiteral("ACCOUNT_CHANGED"),
                                std::make_exception_ptr(HttpErrorText(QStringLiteral("ACCOUNT_CHANGED"))));
    interceptor.ensureErrorRecorded(refused);
    // One blocked request, one accepted answer and one refusal make three. The OK stays in the
    // store, and the request now points to the failure.
    EXPECT_EQ(store->events().size(), 3);
    EXPECT_EQ(recordedDiagnostic(refused.requestOptions())->code, QStringLiteral("NET_UNKNOWN"));
}

// errorCode is what the exception reports, referenceCode what stands in the brackets. They differ
// when the service sent no code: the first is then empty and the second falls back to
// BUSINESS_ERROR or HTTP_ERROR.
struct ExceptionCase {
    const char* name;
    Json body;
    const char* language;
    std::optional<QString> errorCode;
    QString message;
    QString referenceCode;
};

TEST_F(DiagnosticInterceptorTest, DiagnosticExceptionMessages) {
    // The known SMS code replaces the service's text with its own explanation, while GOAL_LIMIT
    // keeps the service's text, spaces included. A blank message or the word "null" counts as
    // none, and the fallback follows the request's language: English for en and en-US, Chinese for
    // zh-TW. A body that is no object gives HTTP_ERROR.
    const std::vector<ExceptionCase> cases{
        {"SMS code keeps its explanation",
         Json{{"code", 429}, {"errorCode", "SMS_RATE_LIMITED"}, {"message", "too many"}}, "zh-CN",
         QStringLiteral("SMS_RATE_LIMITED"), QStringLiteral("短信发送过于频繁，请稍后重试；也可使用密码登录。"),
         QStringLiteral("SMS_RATE_LIMITED")},
        {"service message wins", Json{{"code", 400}, {"errorCode", "GOAL_LIMIT"}, {"message", " 目标已满 "}}, "zh-CN",
         QStringLiteral("GOAL_LIMIT"), QStringLiteral(" 目标已满 "), QStringLiteral("GOAL_LIMIT")},
        {"blank message ignored", Json{{"code", 500}, {"message", "  "}}, "en-US", std::nullopt,
         QStringLiteral("The server or gateway returned an error. Please provide the diagnostic ID."),
         QStringLiteral("BUSINESS_ERROR")},
        {"message null ignored", Json{{"message", "null"}}, "en", std::nullopt,
         QStringLiteral("The server or gateway returned an error. Please provide the diagnostic ID."),
         QStringLiteral("BUSINESS_ERROR")},
        {"text body", Json("Bad Gateway"), "zh-TW", std::nullopt,
         QStringLiteral("服务器或网关返回错误，请提供诊断编号。"), QStringLiteral("HTTP_ERROR")},
    };
    for (const ExceptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpHeaders headers{{QStringLiteral("accept-language"), QString::fromLatin1(c.language)}};
        HttpRequestOptions request =
            sent(QStringLiteral("POST"), QStringLiteral("/auth/sendVerificationCode"), headers);
        const QString id = request.headers.text(QStringLiteral("X-Client-Request-Id")).value();
        // Every row uses HTTP 502 whatever code its body holds, so the check on e.code() shows
        // that the exception reports the HTTP status: 502 even where the body says 429.
        HttpResponse response = answer(request, 502, c.body);
        const HttpClientException failure(HttpFailureKind::badResponse, request, QStringLiteral("status"), nullptr,
                                          response);
        try {
            std::rethrow_exception(diagnosticException(failedWith(failure), *store));
        } catch (const ServerException& e) {
            // For the second row this is " 目标已满 \n[GOAL_LIMIT · id]", with the id the request was
            // sent with.
            EXPECT_EQ(e.message(),
                      c.message + QStringLiteral("\n[") + c.referenceCode + QStringLiteral(" \u00B7 ") + id + "]");
            EXPECT_EQ(e.code(), 502);
            EXPECT_EQ(e.errorCode(), c.errorCode);
        }
    }
}

// Hands the failure straight to diagnosticException, as if no interceptor had seen it. The
// function must then record the event itself, and do so before it builds the message, which quotes
// the event's code.
TEST_F(DiagnosticInterceptorTest, NetworkExceptionWithoutAnswerAndRecordsWhenTheChainDidNot) {
    HttpHeaders headers{{QStringLiteral("Accept-Language"), QStringLiteral("en-US")}};
    HttpRequestOptions request = sent(QStringLiteral("GET"), QStringLiteral("/goals"), headers);
    const HttpClientException failure(HttpFailureKind::connectionError, request, QStringLiteral("failed"),
                                      std::make_exception_ptr(WindowsHttpError(12007, QStringLiteral("connect"))));
    try {
        std::rethrow_exception(diagnosticException(failure, *store));
        FAIL() << "no exception";
    } catch (const NetworkException& e) {
        const QString id = request.headers.text(QStringLiteral("X-Client-Request-Id")).value();
        // The request's Accept-Language selects the English text, and the wrapped error 12007
        // leads to NET_DNS_FAILED.
        EXPECT_EQ(
            e.message(),
            QStringLiteral("The server address could not be resolved. Try another network.\n[NET_DNS_FAILED \u00B7 ") +
                id + "]");
    }
    ASSERT_EQ(store->events().size(), 1);
    EXPECT_EQ(store->events().first().code, QStringLiteral("NET_DNS_FAILED"));
}

// The exception must carry only the object under "data", not the whole envelope, so that callers
// can read goalId directly.
TEST_F(DiagnosticInterceptorTest, DataOfAServerExceptionComesFromTheBody) {
    HttpRequestOptions request = sent(QStringLiteral("POST"), QStringLiteral("/goals"));
    const HttpResponse response = answer(request, 409, Json{{"code", 409}, {"data", {{"goalId", 5}}}});
    const HttpClientException failure(HttpFailureKind::badResponse, request, QStringLiteral("status"), nullptr,
                                      response);
    try {
        std::rethrow_exception(diagnosticException(failedWith(failure), *store));
    } catch (const ServerException& e) {
        EXPECT_EQ(e.data(), (Json{{"goalId", 5}}));
        // onError had already recorded this failure, so building the exception must not add a
        // second event.
        EXPECT_EQ(store->events().size(), 1);
    }
}

TEST_F(DiagnosticInterceptorTest, CredentialsOfRequestsNeverReachEventsFileOrReport) {
    // The values are spread over headers, query, body, extras and path, and the answers repeat
    // them. "Bearer" is listed too, so not even the scheme of the header may remain.
    const QStringList secrets{QStringLiteral("eyJhbGciOiJIUzI1NiJ9.payload.sig"), QStringLiteral("hunter2"),
                              QStringLiteral("13800138000"), QStringLiteral("Bearer"), QStringLiteral("user-7731")};
    HttpHeaders headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer eyJhbGciOiJIUzI1NiJ9.payload.sig")}};
    HttpRequestOptions login = sent(QStringLiteral("POST"), QStringLiteral("/auth/login?phone=13800138000"), headers);
    login.body = Json{{"phone", "13800138000"}, {"password", "hunter2"}};
    // The user id is attached to the request inside the program; such extras must stay out of the
    // events just like data that travels.
    login.extra.insert(requestExtra::expectedUserId, QStringLiteral("user-7731"));
    // Puts secrets where a diagnostic would take text from: the message, the error code and the
    // x-request-id header.
    const HttpResponse refused = answer(login, 401,
                                        Json{{"code", 401},
                                             {"message", "13800138000 密码 hunter2 错误"},
                                             {"errorCode", "Bearer eyJhbGciOiJIUzI1NiJ9.payload.sig"},
                                             {"data", {{"userId", "user-7731"}}}},
                                        {{QStringLiteral("x-request-id"), {QStringLiteral("user-7731")}}});
    const HttpClientException failure(HttpFailureKind::badResponse, login, QStringLiteral("status"), nullptr, refused);
    // The exception is dropped, as only what was recorded on the way matters.
    diagnosticException(failedWith(failure), *store);

    HttpRequestOptions read = sent(QStringLiteral("GET"), QStringLiteral("/users/user-7731/profile"), headers);
    read.queryParameters = {{QStringLiteral("token"), QStringLiteral("eyJhbGciOiJIUzI1NiJ9.payload.sig")}};
    answered(answer(read, 200, Json{{"code", 200}, {"data", {{"phone", "13800138000"}}}}));
    // Uses the request a second time after its answer was recorded, now with a secret both in the
    // failure's text and in the wrapped error.
    failedWith(HttpClientException(HttpFailureKind::unknown, read, QStringLiteral("hunter2"),
                                   std::make_exception_ptr(StateError(QStringLiteral("password hunter2")))));

    // The refused login, the answered profile read and the failure of that same read.
    ASSERT_EQ(store->events().size(), 3);
    const QString report = store->exportReport();
    // The interceptor owns a share of the store; unless it lets go here, the reset below would not
    // be the last release and the log file might be incomplete.
    interceptor = DiagnosticInterceptor{nullptr};
    store.reset();  // the last owner waits for the queued writes
    const QByteArray file = logBytes();
    // An empty file would contain no secret either, so the search needs this to mean anything.
    ASSERT_FALSE(file.isEmpty());
    for (const QString& secret : secrets) {
        EXPECT_FALSE(report.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(file.contains(secret.toUtf8())) << secret.toStdString();
    }
    // The report must still be useful after the removal: the login route stays whole, and the
    // profile route loses only the part from the user id on.
    EXPECT_TRUE(report.contains(QStringLiteral("/api/auth/login")));
    EXPECT_TRUE(report.contains(QStringLiteral("/api/users/*")));
}

}  // namespace
}  // namespace verdane::test
