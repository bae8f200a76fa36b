#pragma once
// The sign-in endpoints that go through the API client: password login, code
// login, registration, verification codes, password reset and account
// cancellation. The first five paths are public for the authorization step.
#include "features/auth/domain/auth_requests.h"
#include "features/auth/domain/auth_response.h"

#include <QCoroTask>

#include <memory>

namespace verdane {

// What a sign-in answer without its complete multi-device session says.
inline const QString kIncompleteSessionAnswer = QStringLiteral("服务器未返回完整的多设备登录信息，请稍后重试");

class ApiClient;
struct HttpResponse;

class AuthApiService {
public:
    explicit AuthApiService(std::shared_ptr<ApiClient> client);

    QCoro::Task<ApiResponse<AuthResponse>> login(LoginRequest request);
    QCoro::Task<ApiResponse<AuthResponse>> loginByCode(LoginByCodeRequest request);
    QCoro::Task<ApiResponse<AuthResponse>> registerAccount(RegisterRequest request);
    QCoro::Task<ApiResponse<Json>> sendVerificationCode(SendVerificationCodeRequest request);
    QCoro::Task<ApiResponse<Json>> resetPassword(ResetPasswordRequest request);
    QCoro::Task<ApiResponse<Json>> cancelAccount();

    // The rule of the login answers: an envelope with an integer code, and for
    // code 200 the complete account data of a multi-device session.
    static ApiResponse<AuthResponse> sessionResponse(const HttpResponse& response);
    static ApiResponse<Json> verificationCodeResponse(const HttpResponse& response);

private:
    QCoro::Task<ApiResponse<AuthResponse>> postSession(QString path, Json body);
    QCoro::Task<ApiResponse<Json>> postWithoutData(QString path, Json body);

    std::shared_ptr<ApiClient> client_;
};

}  // namespace verdane
