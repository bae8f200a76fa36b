// The business e-mail box of the signed-in user, in the state document
// "business_email": {userId: {"state": {email, verifiedAt, enabled, version, pendingEmail},
//     "challenges": {requestId: challenge}, "codes": {challengeId: code}}}.
// A replayed verification requestId answers its first challenge and sends no
// new code. The code of every challenge is "123456".
#include "endpoint_registry.h"
#include "envelope.h"
#include "session_user.h"

#include <chrono>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

std::int64_t emailNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Returns the user's box for changing in place, creating it on first use with no address,
// disabled, at version 1. The reference points into the document, so it is used only inside the
// update callback that supplied it.
Json& emailOf(Json& document, const std::string& user) {
    if (!document.is_object()) {
        document = Json::object();
    }
    Json& mine = document[user];
    if (!mine.is_object()) {
        mine = Json{{"state",
                     {{"email", nullptr}, {"verifiedAt", nullptr}, {"enabled", false}, {"version", 1},
                      {"pendingEmail", nullptr}}},
                    {"challenges", Json::object()},
                    {"next", 1}};
    }
    return mine;
}

// A body that does not parse, or parses to something other than an object, gives nullopt, so
// callers have one case to refuse.
std::optional<Json> emailBody(const ServiceRequest& request) {
    try {
        Json body = Json::parse(request.body);
        if (body.is_object()) {
            return body;
        }
    } catch (const Json::parse_error&) {
    }
    return std::nullopt;
}

Answer emailState(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    // Only PUT carries a body; DELETE names its version in the query instead.
    const std::optional<Json> body = request.method == "PUT" ? emailBody(request) : std::nullopt;
    return context.state.update("business_email", [&](Json& document) {
        Json& mine = emailOf(document, *user);
        Json& state = mine["state"];
        if (request.method == "GET") {
            return envelopeAnswer(state);
        }
        // Both sources are brought to text and compared with the stored number. A PUT without a
        // JSON object gives an empty text, which equals no number and ends in the 409; past that
        // check a PUT has a body, so the dereference further down holds.
        const std::string versionText = request.method == "PUT"
                                            ? (body && (*body)["version"].is_number_integer()
                                                   ? std::to_string((*body)["version"].get<std::int64_t>())
                                                   : std::string())
                                            : request.param("version");
        if (versionText != std::to_string(state["version"].get<std::int64_t>())) {
            return envelopeFailure(409, "邮箱设置已在其他设备修改", "BUSINESS_EMAIL_VERSION_CONFLICT");
        }
        // DELETE clears the confirmed address but leaves pendingEmail alone. PUT can only switch
        // the box on or off; the address itself changes through emailConfirm.
        if (request.method == "DELETE") {
            state["email"] = nullptr;
            state["verifiedAt"] = nullptr;
            state["enabled"] = false;
        } else {
            state["enabled"] = body->value("enabled", false) == true;
        }
        // Each accepted change moves the version on, so a second device still holding version 3 is
        // refused once the state is at 4.
        state["version"] = state["version"].get<std::int64_t>() + 1;
        return envelopeAnswer(state);
    });
}

Answer emailVerification(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const std::optional<Json> body = emailBody(request);
    if (!body || !(*body)["requestId"].is_string() || !(*body)["email"].is_string()) {
        return envelopeFailure(400, "请输入有效邮箱地址", "BUSINESS_EMAIL_INVALID");
    }
    return context.state.update("business_email", [&](Json& document) {
        Json& mine = emailOf(document, *user);
        const std::string requestId = (*body)["requestId"].get<std::string>();
        // "challenges" maps a requestId to a challengeId only; the challenge itself is under
        // "byId". A replay therefore shows the challenge with its present status, which may be
        // SUPERSEDED or VERIFIED by now.
        if (mine["challenges"].contains(requestId)) {
            const std::string challengeId = mine["challenges"][requestId]["challengeId"].get<std::string>();
            return envelopeAnswer(mine["byId"][challengeId]);
        }
        // At most one challenge stays open: asking for a new code closes the earlier one, and
        // emailConfirm then refuses it. For a first request "byId" is still null and the loop runs
        // zero times.
        for (auto& [id, challenge] : mine["byId"].items()) {
            if (challenge["status"] == "SENT") {
                challenge["status"] = "SUPERSEDED";
            }
        }
        // The counter is kept in the user's box, so ids run c1, c2, c3 for each user separately.
        const std::string challengeId = "c" + std::to_string(mine["next"].get<std::int64_t>());
        mine["next"] = mine["next"].get<std::int64_t>() + 1;
        const Json challenge{{"challengeId", challengeId},
                             {"email", (*body)["email"]},
                             {"status", "SENT"},
                             {"expiresAt", emailNow() + 10 * 60 * 1000}};
        mine["challenges"][requestId] = Json{{"challengeId", challengeId}};
        mine["byId"][challengeId] = challenge;
        // The new address is only pending here; "email" and the version stay as they are until the
        // code is confirmed.
        mine["state"]["pendingEmail"] = (*body)["email"];
        return envelopeAnswer(challenge);
    });
}

Answer emailConfirm(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const std::optional<Json> body = emailBody(request);
    if (!body || !(*body)["challengeId"].is_string() || !(*body)["code"].is_string()) {
        return envelopeFailure(400, "验证码错误", "BUSINESS_EMAIL_CODE_INVALID");
    }
    return context.state.update("business_email", [&](Json& document) {
        Json& mine = emailOf(document, *user);
        const std::string challengeId = (*body)["challengeId"].get<std::string>();
        if (!mine["byId"].contains(challengeId)) {
            return envelopeFailure(404, "验证码申请不存在", "BUSINESS_EMAIL_CHALLENGE_NOT_FOUND");
        }
        Json& challenge = mine["byId"][challengeId];
        // Confirming again answers the current state without a second version step, so a client
        // that lost the first answer can repeat the call. This comes before the code check, so the
        // repeat is not judged by its code.
        if (challenge["status"] == "VERIFIED") {
            return envelopeAnswer(mine["state"]);
        }
        if (challenge["status"] != "SENT") {
            return envelopeFailure(400, "验证码已失效，请重新申请", "BUSINESS_EMAIL_CHALLENGE_CLOSED");
        }
        // A wrong code leaves the challenge SENT, so the user can try again with the same
        // challengeId.
        if ((*body)["code"] != "123456") {
            return envelopeFailure(400, "验证码错误", "BUSINESS_EMAIL_CODE_INVALID");
        }
        challenge["status"] = "VERIFIED";
        Json& state = mine["state"];
        // The address comes from the challenge, not from the confirming request, so the stored
        // address is the one the code was requested for.
        state["email"] = challenge["email"];
        state["verifiedAt"] = emailNow();
        state["enabled"] = true;
        state["pendingEmail"] = nullptr;
        state["version"] = state["version"].get<std::int64_t>() + 1;
        return envelopeAnswer(state);
    });
}

const EndpointRegistration businessEmailEndpoints{
    {"GET", "/api/users/me/business-email", emailState},
    {"PUT", "/api/users/me/business-email", emailState},
    {"DELETE", "/api/users/me/business-email", emailState},
    {"POST", "/api/users/me/business-email/verification", emailVerification},
    {"POST", "/api/users/me/business-email/verification/confirm", emailConfirm},
};

}  // namespace
}  // namespace verdane::test_service
