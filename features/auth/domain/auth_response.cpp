/*
 * Reads the account data of a sign-in answer strictly, writes it back under the same keys, and
 * reads envelopes whose data does not matter. Both readers report bad input as a
 * DataFormatException. AuthApiService turns the one from fromJson into a ServerException, but lets
 * the one from readApiResponseWithoutData pass to its caller.
 */
#include "features/auth/domain/auth_response.h"

#include "core/error/data_format_exception.h"

namespace verdane {
namespace {

constexpr DataOperation kOperation = DataOperation::apiObject;

}  // namespace

AuthResponse AuthResponse::fromJson(const Json& object) {
    AuthResponse response;
    response.userId = json::requireString(object, "userId", kOperation);
    response.username = json::requireString(object, "username", kOperation);
    response.phoneNumber = json::optionalString(object, "phoneNumber", kOperation);
    response.role = json::optionalString(object, "role", kOperation);
    response.tavixStudent = json::optionalBool(object, "tavixStudent", kOperation).value_or(false);
    response.token = json::requireString(object, "token", kOperation);
    response.expiresIn = json::requireInt64(object, "expiresIn", kOperation);
    response.refreshToken = json::requireString(object, "refreshToken", kOperation);
    // Absent and null both leave authSession empty. Any other value that is no object is refused,
    // so a filled authSession holds an object after reading.
    const auto session = object.find("authSession");
    if (session != object.end() && !session->is_null()) {
        if (!session->is_object()) {
            throw DataFormatException(defaultDataOperationMessage(kOperation), kOperation);
        }
        response.authSession = *session;
    }
    return response;
}

Json AuthResponse::toJson() const {
    const auto optional = [](const std::optional<QString>& value) {
        return value ? Json(json::toStd(*value)) : Json();
    };
    // Empty optionals are written as null instead of being left out, so the keys are the same for
    // each account. A null authSession reads as empty again in fromJson.
    return Json{{"userId", json::toStd(userId)},
                {"username", json::toStd(username)},
                {"phoneNumber", optional(phoneNumber)},
                {"role", optional(role)},
                {"tavixStudent", tavixStudent},
                {"token", json::toStd(token)},
                {"expiresIn", expiresIn},
                {"refreshToken", json::toStd(refreshToken)},
                {"authSession", authSession.value_or(Json())}};
}

ApiResponse<Json> readApiResponseWithoutData(const Json& body, bool messageMayBeMissing) {
    // The order matters: operator[] on a const object needs the key to exist, so contains comes
    // first. The code must be an integer: 200 passes, while 200.0 and "200" throw.
    if (!body.is_object() || !body.contains("code") || !body["code"].is_number_integer()) {
        throw DataFormatException(defaultDataOperationMessage(kOperation), kOperation);
    }
    ApiResponse<Json> response;
    response.code = int(body["code"].get<qint64>());
    const auto message = body.find("message");
    if (message != body.end() && message->is_string()) {
        response.message = json::toQt(message->get<std::string>());
    } else if (!(messageMayBeMissing && (message == body.end() || message->is_null()))) {
        throw DataFormatException(defaultDataOperationMessage(kOperation), kOperation);
    }
    return response;
}

}  // namespace verdane
