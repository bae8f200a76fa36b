/*
 * Attaches the stored token to outgoing requests and tries to recover when the service refuses it.
 * onRequest() refreshes the token if needed and stamps the request with the context key of its
 * sign-in. onResponse() and onError() hand a 401 to recoverUnauthorized(), which ends the session
 * or refreshes the token and calls replay(). The session port is shared state that can change
 * during any co_await, so the stamp is compared with the current key again before a step that acts
 * on the sign-in.
 */
#include "core/network/interceptors/auth_interceptor.h"

#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/request_extra.h"
#include "core/network/diagnostics/diagnostic_interceptor.h"
#include "core/network/http/platform_client.h"
#include "core/network/interceptors/auth_session_problem.h"

namespace verdane {
namespace {

const QString kAuthorization = QStringLiteral("Authorization");

// Requests to these paths travel without a token, and their 401 answers start no recovery.
const QStringList& publicPaths() {
    static const QStringList paths{
        QStringLiteral("/auth/login"),
        QStringLiteral("/auth/loginByCode"),
        QStringLiteral("/auth/register"),
        QStringLiteral("/auth/sendVerificationCode"),
        QStringLiteral("/auth/resetPasswordByCode"),
        QStringLiteral("/auth/sessions/refresh"),
        QStringLiteral("/auth/sessions/logout"),
        QStringLiteral("/auth/sessions/logout-all"),
    };
    return paths;
}

QString bearer(const QString& token) {
    // Accepts a token stored with or without the prefix: "abc" and "Bearer abc" both give "Bearer
    // abc". The comparisons of sent and current tokens rely on this one form.
    return token.startsWith(QStringLiteral("Bearer ")) ? token : QStringLiteral("Bearer ") + token;
}

std::optional<QString> contextOf(const HttpRequestOptions& options) {
    const QVariant value = options.extra.value(requestExtra::authenticatedContext);
    // A request sent while signed out carries an invalid value here. It reads back as nullopt,
    // which equals currentContext() as long as nobody has signed in.
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QString> currentContext(const AuthSessionPort& sessions) {
    const std::optional<AuthCredentials> current = sessions.current();
    if (!current) {
        return std::nullopt;
    }
    return current->contextKey();
}

bool isPublic(const HttpRequestOptions& options) { return AuthInterceptor::isPublicPath(options.uri().path()); }

HttpClientException unauthorizedFailure(HttpResponse response) {
    // Copied first, because the response itself is moved into the exception below.
    HttpRequestOptions request = response.requestOptions;
    return HttpClientException(HttpFailureKind::badResponse, std::move(request),
                               QStringLiteral("The request was refused with code 401."), nullptr, std::move(response));
}

HttpTimeout timeoutOr(const std::optional<HttpTimeout>& timeout) { return timeout.value_or(std::chrono::seconds(30)); }

// Why the service refused the sign-in, from its answer: its code and message
// when it gave them, "AUTH_SESSION_INVALID" otherwise.
AuthSessionProblem signInRefusalOf(const HttpResponse& answer) {
    const Json& body = answer.json();
    const auto text = [&body](const char* key) {
        // find() is used on objects only; any other body falls back to the default code and
        // message.
        const auto it = body.is_object() ? body.find(key) : body.end();
        return it != body.end() && it->is_string() ? json::toQt(it->get<std::string>()) : QString();
    };
    const QString code = text("errorCode");
    const QString message = text("message");
    return AuthSessionProblem(code.isEmpty() ? QStringLiteral("AUTH_SESSION_INVALID") : code,
                              message.isEmpty() ? QStringLiteral("登录已失效，请重新登录") : message, 401);
}

}  // namespace

// What recoverUnauthorized() achieved. With neither a replayed answer nor a failure set, the
// caller passes on the refusal it came with.
struct AuthInterceptor::Recovery {
    std::optional<HttpResponse> replayed;
    // A failure of the recovery itself, to pass on instead of the incoming one.
    std::optional<HttpClientException> failure;
    bool otherFailure = false;
};

AuthInterceptor::AuthInterceptor(std::shared_ptr<AuthSessionPort> sessions,
                                 std::shared_ptr<DiagnosticStore> diagnostics)
    : sessions_(std::move(sessions)), diagnostics_(std::move(diagnostics)) {}

bool AuthInterceptor::isPublicPath(const QString& path) {
    for (const QString& suffix : publicPaths()) {
        // Matches the end of the path, so a prefix from the base URL does not matter:
        // "/api/auth/login" is public too.
        if (path.endsWith(suffix)) {
            return true;
        }
    }
    return false;
}

bool AuthInterceptor::isUnauthorized(const HttpResponse& response) {
    if (response.statusCode == 401) {
        return true;
    }
    const Json& body = response.json();
    if (!body.is_object()) {
        return false;
    }
    const auto code = body.find("code");
    // The service may refuse inside a successful HTTP answer: status 200 with {"code":401} counts,
    // while the string "401" does not.
    return code != body.end() && code->is_number_integer() && code->get<qint64>() == 401;
}

HttpClientException AuthInterceptor::accountChanged(HttpRequestOptions options) {
    // Uses the cancel kind and has no response, so onError() and replay() do not take it for a
    // refused token.
    return HttpClientException(HttpFailureKind::cancel, std::move(options), QStringLiteral("ACCOUNT_CHANGED"),
                               std::make_exception_ptr(HttpErrorText(QStringLiteral("ACCOUNT_CHANGED"))));
}

HttpClientException AuthInterceptor::problemFailure(HttpRequestOptions options, const AuthSessionProblem& problem) {
    options.extra.insert(requestExtra::disableRetry, true);
    // Marks the failure as made here. onError() passes marked failures on, so a problem with
    // status 401 does not start another recovery.
    options.extra.insert(requestExtra::localDiagnosticCode, problem.code());
    const int status = problem.status().value_or(503);
    HttpResponse response;
    response.requestOptions = options;
    response.statusCode = status;
    // Uses the same keys as a service answer, so code that reads a refusal from the body also
    // works on a local problem.
    response.data =
        Json{{"code", status}, {"errorCode", json::toStd(problem.code())}, {"message", json::toStd(problem.message())}};
    return HttpClientException(HttpFailureKind::badResponse, std::move(options), problem.message(), nullptr,
                               std::move(response));
}

QCoro::Task<bool> AuthInterceptor::isLoggedIn() {
    auto reading = sessions_->credentials();
    const std::optional<AuthCredentials> credentials = co_await std::move(reading);
    co_return credentials.has_value();
}

QCoro::Task<> AuthInterceptor::logout() {
    auto ending = sessions_->logoutLocally(false, std::nullopt);
    co_await std::move(ending);
}

QCoro::Task<Interceptor::RequestResult> AuthInterceptor::onRequest(HttpRequestOptions options) {
    if (isPublic(options)) {
        // Returns before the credentials are touched. A session refresh sent through here would
        // otherwise ask for a refresh itself.
        options.headers.remove(kAuthorization);
        options.extra.insert(requestExtra::disableRetry, true);
        co_return options;
    }
    // The local copy keeps the port alive across the waits below.
    const std::shared_ptr<AuthSessionPort> sessions = sessions_;
    try {
        auto reading = sessions->credentials();
        const std::optional<AuthCredentials> before = co_await std::move(reading);
        const std::optional<QString> context = before ? std::optional(before->contextKey()) : std::nullopt;
        const QVariant expected = options.extra.value(requestExtra::expectedUserId);
        // A request meant for one user is refused when another user, or nobody, is signed in.
        if (expected.isValid() && !expected.isNull() && (!before || before->userId() != expected.toString())) {
            co_return Reject{accountChanged(std::move(options))};
        }
        auto refreshing = sessions->refreshIfNeeded();
        co_await std::move(refreshing);
        auto rereading = sessions->credentials();
        const std::optional<AuthCredentials> after = co_await std::move(rereading);
        const std::optional<QString> afterContext = after ? std::optional(after->contextKey()) : std::nullopt;
        // The user may have signed out or switched accounts during the waits. A new token alone
        // does not count, since the key leaves it out.
        if (afterContext != context) {
            co_return Reject{accountChanged(std::move(options))};
        }
        // Stored even when signed out, as an invalid value, so that a context left from an earlier
        // sending does not survive.
        options.extra.insert(requestExtra::authenticatedContext, context ? QVariant(*context) : QVariant());
        if (after) {
            options.headers.set(kAuthorization, bearer(after->token()));
        } else {
            options.headers.remove(kAuthorization);
        }
        co_return options;
    } catch (const AuthSessionProblem& problem) {
        co_return Reject{problemFailure(std::move(options), problem)};
    } catch (const std::exception&) {
        co_return Reject{problemFailure(std::move(options),
                                        AuthSessionProblem(QStringLiteral("AUTH_STORAGE_UNAVAILABLE"),
                                                           QStringLiteral("安全登录信息暂不可用，请保留数据后重试")))};
    }
}

QCoro::Task<Interceptor::ResponseResult> AuthInterceptor::onResponse(HttpResponse response) {
    if (isPublic(response.requestOptions)) {
        co_return response;
    }
    // Applies to successful answers as well: data fetched under one sign-in must not reach the
    // next one. It comes before the 401 check, so an outdated refusal cannot end the new session.
    if (contextOf(response.requestOptions) != currentContext(*sessions_)) {
        co_return Reject{accountChanged(response.requestOptions)};
    }
    if (!isUnauthorized(response)) {
        co_return response;
    }
    HttpClientException failure = unauthorizedFailure(response);
    auto recovering = recoverUnauthorized(failure);
    Recovery recovery = co_await std::move(recovering);
    if (recovery.replayed) {
        co_return Answer{std::move(*recovery.replayed)};
    }
    if (recovery.failure) {
        co_return Reject{std::move(*recovery.failure)};
    }
    co_return Reject{std::move(failure)};
}

QCoro::Task<Interceptor::FailureResult> AuthInterceptor::onError(HttpClientException failure) {
    const HttpRequestOptions& request = failure.requestOptions();
    // Besides failures that are no 401, this passes on requests already marked as replayed, so
    // that a second refusal does not lead to another replay.
    if (!failure.response() || !isUnauthorized(*failure.response()) || isPublic(request) ||
        requestExtra::holdsBool(request.extra, requestExtra::authRetried, true) ||
        request.extra.contains(requestExtra::localDiagnosticCode)) {
        co_return failure;
    }
    auto recovering = recoverUnauthorized(failure);
    Recovery recovery = co_await std::move(recovering);
    if (recovery.replayed) {
        co_return Answer{std::move(*recovery.replayed)};
    }
    if (recovery.failure) {
        co_return std::move(*recovery.failure);
    }
    co_return failure;
}

QCoro::Task<AuthInterceptor::Recovery> AuthInterceptor::recoverUnauthorized(HttpClientException failure) {
    const std::shared_ptr<AuthSessionPort> sessions = sessions_;
    Recovery recovery;
    const HttpRequestOptions request = failure.requestOptions();
    const std::optional<QString> context = contextOf(request);
    try {
        // Recovery needs a request sent under the sign-in that is still current; otherwise the
        // incoming failure stands.
        if (!context || currentContext(*sessions) != context) {
            co_return recovery;
        }
        // Holds a value: the context comparison above has just succeeded and nothing is awaited in
        // between.
        const std::optional<AuthCredentials> current = sessions->current();
        const Json& body = failure.response()->json();
        const bool sessionInvalid =
            body.is_object() && body.contains("errorCode") && body["errorCode"] == "AUTH_SESSION_INVALID";
        // Without a session id, or once the service has declared the session invalid, no refresh
        // is tried. The sign-in is ended and the caller still receives the 401.
        if (!current->sessionId() || sessionInvalid) {
            auto ending = sessions->endRefusedSession(*context, signInRefusalOf(*failure.response()));
            co_await std::move(ending);
            co_return recovery;
        }
        // Refreshes only if the refused token is still the current one. If the request went out
        // with "a" and the store now holds "b", the token was already replaced and a replay with
        // "b" is enough.
        if (request.headers.value(kAuthorization) == bearer(current->token())) {
            auto refreshing = sessions->refresh(context, false);
            if (!co_await std::move(refreshing)) {
                co_return recovery;
            }
        }
        auto replaying = replay(request, *context);
        recovery.replayed = co_await std::move(replaying);
    } catch (const AuthSessionProblem& problem) {
        recovery.failure = problemFailure(request, problem);
    } catch (const HttpClientException& replayFailure) {
        // The outcome of the replay replaces the first 401, as it is the newer answer.
        recovery.failure = replayFailure;
    } catch (const std::exception&) {
        recovery.otherFailure = true;
    }
    co_return recovery;
}

QCoro::Task<HttpResponse> AuthInterceptor::replay(HttpRequestOptions request, QString context) {
    const std::shared_ptr<AuthSessionPort> sessions = sessions_;
    auto reading = sessions->credentials();
    const std::optional<AuthCredentials> credentials = co_await std::move(reading);
    // The sign-in may have changed, or the request been cancelled, while the token was refreshed
    // and the credentials were read.
    if (!credentials || credentials->contextKey() != context || request.isCancelled()) {
        throw accountChanged(request);
    }
    HttpBaseOptions base;
    base.baseUrl = request.baseUrl;
    base.connectTimeout = timeoutOr(request.connectTimeout);
    base.receiveTimeout = timeoutOr(request.receiveTimeout);
    base.sendTimeout = timeoutOr(request.sendTimeout);
    // This client gets no AuthInterceptor, so a 401 to the replay comes back here instead of
    // starting a nested recovery. The token must therefore be set by hand below.
    const std::shared_ptr<HttpClient> fresh = createPlatformClient(base);
    fresh->addInterceptor(std::make_shared<DiagnosticInterceptor>(diagnostics_));

    HttpRequestOptions again = request;
    const QString sentToken = bearer(credentials->token());
    again.headers.set(kAuthorization, sentToken);
    again.extra.insert(requestExtra::authRetried, true);
    std::optional<HttpResponse> answer;
    // Failures are stored instead of handled in the catch block, where co_await is not allowed;
    // this also lets the client be closed before the session is ended.
    std::optional<HttpClientException> failure;
    try {
        auto sending = fresh->fetch(again);
        answer = co_await std::move(sending);
        // Checked first, so that an answer for an earlier sign-in is dropped even if it is a
        // success.
        if (currentContext(*sessions) != context) {
            failure = accountChanged(answer->requestOptions);
        } else if (isUnauthorized(*answer)) {
            failure = unauthorizedFailure(*answer);
        }
    } catch (const HttpClientException& error) {
        failure = error;
    }
    fresh->close();
    if (!failure) {
        co_return std::move(*answer);
    }
    const std::optional<AuthCredentials> now = sessions->current();
    // The session ends only if the token just refused is still the current one. If it was replaced
    // while the replay was running, the refusal says nothing about the new token.
    if (failure->response() && isUnauthorized(*failure->response()) && now && now->contextKey() == context &&
        bearer(now->token()) == sentToken) {
        auto ending = sessions->endRefusedSession(context, signInRefusalOf(*failure->response()));
        co_await std::move(ending);
    }
    // Caught by recoverUnauthorized(), which hands it to the caller as the recovery's failure.
    throw *failure;
}

const Provider<AuthInterceptor> authInterceptorProvider{
    "authInterceptorProvider", [](Ref& ref) {
        // Hands out the instance the API client already uses instead of creating a second one; the
        // cast gives null if that interceptor is of another type.
        return std::dynamic_pointer_cast<AuthInterceptor>(ref.read(apiClientProvider)->authInterceptor());
    }};

}  // namespace verdane
