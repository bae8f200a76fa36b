// The sign-in service: accounts, SMS codes, multi-device sessions with
// rotating refresh tokens and reuse detection, the session list, the logout
// endpoints and account cancellation. Everything lives in the state document
// "auth", which tests may seed:
//   {"users": [{"userId", "phoneNumber", "password", "username", "role", "tavixStudent"}],
//    "invitationCodes": ["AB12C3"],
//    "settings": {"accessTtlSeconds": 3600, "verificationCode": "123456"}}
// Sessions are kept under "sessions"; codes sent under "codes".
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "push_endpoints.h"
#include "session_user.h"

#include <stdexcept>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// Reduces both kinds of bad input, unparsable text and JSON that is not an object, to
// std::invalid_argument, which no handler here catches. Handlers call this before state.update, so
// a bad body throws before their update callback runs.
Json objectBodyOf(const ServiceRequest& request) {
    try {
        Json body = Json::parse(request.body);
        if (!body.is_object()) {
            // Passes straight through the catch below, which takes parse errors and nothing else,
            // so this message is kept.
            throw std::invalid_argument("the body is not a JSON object");
        }
        return body;
    } catch (const Json::parse_error&) {
        throw std::invalid_argument("the body is not JSON");
    }
}

// A missing key, a value of another type and an object that is not an object at all read as the
// empty string. Callers therefore can't tell an absent field from an empty one.
std::string text(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Makes an unseeded or partly seeded document usable: operator[] turns a null document into an
// object and adds a missing key, and a value of another type is replaced by an empty array.
// ordered_json keeps its members in a vector, so adding another key to the same object can move
// the returned array; pointers to the array's elements stay valid.
Json& ensureArray(Json& document, const char* key) {
    if (!document[key].is_array()) {
        document[key] = Json::array();
    }
    return document[key];
}

// The fallback also covers a value that is not an integer, such as "3600" in quotes or 3600.5.
// Zero and negative integers are returned as they are.
std::int64_t setting(const Json& document, const char* key, std::int64_t fallback) {
    const auto settings = document.find("settings");
    if (settings == document.end() || !settings->is_object()) {
        return fallback;
    }
    const auto it = settings->find(key);
    return it != settings->end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

// A configured code has to be a JSON string, because get throws on a number.
std::string verificationCode(const Json& document) {
    const auto settings = document.find("settings");
    if (settings != document.end() && settings->is_object() && settings->contains("verificationCode")) {
        return (*settings)["verificationCode"].get<std::string>();
    }
    return "123456";
}

// Gives the first match as a pointer into the users array. Adding or erasing a user can invalidate
// it; adding other keys to the document does not.
Json* findUserByPhone(Json& document, const std::string& phone) {
    for (Json& user : ensureArray(document, "users")) {
        if (text(user, "phoneNumber") == phone) {
            return &user;
        }
    }
    return nullptr;
}

Json* findUserById(Json& document, const std::string& userId) {
    for (Json& user : ensureArray(document, "users")) {
        if (text(user, "userId") == userId) {
            return &user;
        }
    }
    return nullptr;
}

// Finds ended sessions too, since endSession leaves the record in place; callers check "active"
// themselves where it matters.
Json* findSession(Json& document, const std::string& sessionId) {
    for (Json& session : ensureArray(document, "sessions")) {
        if (text(session, "sessionId") == sessionId) {
            return &session;
        }
    }
    return nullptr;
}

// Takes the error code first and the message second, the reverse of envelopeFailure, so swapped
// arguments would still compile.
Answer unauthorized(const std::string& errorCode, const std::string& message) {
    return envelopeFailure(401, message, errorCode);
}

// A fresh access and refresh token for the session, its generation raised when `rotate`.
Json issue(Json& document, Json& session, const Json& user, bool rotate) {
    // The old token has to be stored before the new one overwrites it below, as refresh recognises
    // reuse by searching this list. A new session starts at generation 0 without rotation; its
    // first refresh moves that token to the list and makes the generation 1.
    if (rotate) {
        ensureArray(session, "previousRefreshTokens").push_back(session["refreshToken"]);
        session["generation"] = session["generation"].get<std::int64_t>() + 1;
        session["lastRefreshedAt"] = nowMs();
    }
    // The setting is in seconds and the expiry in milliseconds: with 3600 the access token expires
    // 3,600,000 ms after nowMs(), while the client is told 3600 in "expiresIn". A setting of 0
    // puts the expiry at the current time.
    const std::int64_t ttl = setting(document, "accessTtlSeconds", 3600);
    session["refreshToken"] = "vrt." + randomSecret();
    const std::int64_t generation = session["generation"].get<std::int64_t>();
    const std::string token =
        issueAccessToken({text(user, "userId"), text(session, "sessionId"), generation, nowMs() + ttl * 1000});
    // Records the same generation that was just put into the access token, so this must follow the
    // increment above.
    recordLiveSession(text(session, "sessionId"), generation);
    return Json{{"userId", text(user, "userId")},
                {"username", user.contains("username") ? user["username"] : Json()},
                {"phoneNumber", text(user, "phoneNumber")},
                {"role", user.contains("role") ? user["role"] : Json("user")},
                {"tavixStudent", user.value("tavixStudent", false)},
                {"token", token},
                {"expiresIn", ttl},
                {"refreshToken", session["refreshToken"]},
                {"authSession",
                 {{"installationId", session["installationId"]},
                  {"sessionId", session["sessionId"]},
                  {"generation", generation},
                  {"active", true},
                  {"deviceName", session["deviceName"]}}}};
}

// Shared last step of both logins and of registration. The client must send a "session" object
// with a non-empty installationId; a device name is optional and is stored as null when absent.
Answer openSession(Json& document, const Json& user, const Json& body) {
    const Json session = body.value("session", Json());
    if (!session.is_object() || text(session, "installationId").empty()) {
        return envelopeFailure(400, "缺少设备会话信息", "AUTH_SESSION_REQUIRED");
    }
    // The record carries every field that issue, refresh and listSessions later read. The empty
    // refreshToken is a placeholder that issue fills in, and "answers" will hold replies by
    // request id.
    Json record = {{"sessionId", randomUuid()},
                   {"userId", text(user, "userId")},
                   {"installationId", text(session, "installationId")},
                   {"deviceName", session.value("deviceName", Json())},
                   {"platform", "windows"},
                   {"generation", 0},
                   {"active", true},
                   {"lastRefreshedAt", nowMs()},
                   {"refreshToken", ""},
                   {"previousRefreshTokens", Json::array()},
                   {"answers", Json::object()}};
    // Runs before the record is moved into the array, so the stored session already contains its
    // refresh token.
    Json data = issue(document, record, user, false);
    ensureArray(document, "sessions").push_back(std::move(record));
    return envelopeAnswer(std::move(data));
}

// A code works once: a match erases it, while a wrong code leaves the stored one available for
// another try.
bool takeCode(Json& document, const std::string& phone, const std::string& code) {
    Json& codes = document["codes"];
    if (!codes.is_object() || !codes.contains(phone) || codes[phone] != code) {
        return false;
    }
    codes.erase(phone);
    return true;
}

// An unknown number and a wrong password get the same answer. An account whose password is empty
// or missing is refused here, even if the body's password is empty too, and can sign in by code
// instead.
Answer login(const ServiceRequest& request, ServiceContext& context) {
    const Json body = objectBodyOf(request);
    return context.state.update("auth", [&](Json& document) {
        Json* user = findUserByPhone(document, text(body, "phoneNumber"));
        if (!user || text(*user, "password").empty() || text(*user, "password") != text(body, "password")) {
            return unauthorized("AUTH_INVALID_CREDENTIALS", "手机号或密码错误");
        }
        return openSession(document, *user, body);
    });
}

Answer loginByCode(const ServiceRequest& request, ServiceContext& context) {
    const Json body = objectBodyOf(request);
    return context.state.update("auth", [&](Json& document) {
        const std::string phone = text(body, "phoneNumber");
        Json* user = findUserByPhone(document, phone);
        if (!user) {
            return envelopeFailure(404, "账号不存在", "AUTH_USER_NOT_FOUND");
        }
        // Comes after the user lookup, so an unknown number does not use up its code. The user
        // pointer survives takeCode, which may add "codes" to the document but leaves the users
        // array alone.
        if (!takeCode(document, phone, text(body, "code"))) {
            return envelopeFailure(400, "验证码错误", "AUTH_CODE_INVALID");
        }
        return openSession(document, *user, body);
    });
}

Answer registerAccount(const ServiceRequest& request, ServiceContext& context) {
    const Json body = objectBodyOf(request);
    return context.state.update("auth", [&](Json& document) {
        const std::string phone = text(body, "phoneNumber");
        // Checked before the code is taken, so a refused registration for a number already in use
        // leaves the code in place.
        if (findUserByPhone(document, phone)) {
            return envelopeFailure(409, "手机号已注册", "AUTH_PHONE_REGISTERED");
        }
        if (!takeCode(document, phone, text(body, "code"))) {
            return envelopeFailure(400, "验证码错误", "AUTH_CODE_INVALID");
        }
        // The password is copied after its type is confirmed, because operator[] on a const object
        // requires the key to exist. Anything but a string becomes "", which login refuses.
        Json user = {{"userId", "u-" + randomSecret().substr(0, 12)},
                     {"phoneNumber", phone},
                     {"password", body.value("password", Json()).is_string() ? body["password"] : Json("")},
                     {"username", nullptr},
                     {"role", "user"},
                     {"tavixStudent", false},
                     {"invitationCode", body.value("invitationCode", Json())}};
        ensureArray(document, "users").push_back(user);
        return openSession(document, user, body);
    });
}

Answer sendVerificationCode(const ServiceRequest& request, ServiceContext& context) {
    const Json body = objectBodyOf(request);
    return context.state.update("auth", [&](Json& document) {
        const std::string phone = text(body, "phoneNumber");
        // Counts bytes and does not look at the characters, so any 11-byte string passes.
        if (phone.size() != 11) {
            return envelopeFailure(400, "手机号格式不正确", "AUTH_PHONE_INVALID");
        }
        // Nothing is sent from here: the code is stored for takeCode to compare. A second request
        // for the same number overwrites the first, and the number need not belong to an account,
        // since registration needs a code as well.
        document["codes"][phone] = verificationCode(document);
        return envelopeAnswer(nullptr);
    });
}

Answer resetPassword(const ServiceRequest& request, ServiceContext& context) {
    const Json body = objectBodyOf(request);
    return context.state.update("auth", [&](Json& document) {
        const std::string phone = text(body, "phoneNumber");
        Json* user = findUserByPhone(document, phone);
        // The short circuit keeps the code unspent when there is no such user. Both cases give the
        // same answer, unlike loginByCode, which reports an unknown account separately.
        if (!user || !takeCode(document, phone, text(body, "code"))) {
            return envelopeFailure(400, "验证码错误", "AUTH_CODE_INVALID");
        }
        (*user)["password"] = text(body, "newPassword");
        return envelopeAnswer(nullptr);
    });
}

// The session a refresh or logout body names, when its installation matches.
Json* sessionOfBody(Json& document, const Json& body) {
    // The caller gets null both for an unknown session and for a known one with another
    // installationId, and answers the two alike.
    Json* session = findSession(document, text(body, "sessionId"));
    if (!session || text(*session, "installationId") != text(body, "installationId")) {
        return nullptr;
    }
    return session;
}

// A request id answered before gets the same answer again.
std::optional<Answer> repeatedAnswer(const Json& session, const std::string& requestId) {
    // Refresh and logout store their data in the same per-session map, so a request id has to be
    // unique across both; a logout reusing a refresh's id would get the refresh data back.
    const auto answers = session.find("answers");
    if (answers == session.end() || !answers->contains(requestId)) {
        return std::nullopt;
    }
    return envelopeAnswer((*answers)[requestId]);
}

// Marks the end in two places: the document's flag, which refresh and listSessions read, and the
// record paired with recordLiveSession in issue. The session stays in the array, so its stored
// answers can still be repeated.
void endSession(Json& session) {
    session["active"] = false;
    recordEndedSession(text(session, "sessionId"));
}

// The order of checks decides the outcome. Say token A is exchanged for B by request r1: r1 sent
// again with A returns B once more, r2 with A ends the session with 409, and a later r3 gets 401
// because the session is no longer active.
Answer refresh(const ServiceRequest& request, ServiceContext& context) {
    const Json body = objectBodyOf(request);
    return context.state.update("auth", [&](Json& document) -> Answer {
        Json* session = sessionOfBody(document, body);
        if (!session) {
            return unauthorized("AUTH_SESSION_INVALID", "登录会话无效");
        }
        const std::string requestId = text(body, "requestId");
        // Must come before the token check: a client that lost the reply retries with the old
        // token, which by now is in previousRefreshTokens and would otherwise end the session as
        // reused.
        if (auto repeated = repeatedAnswer(*session, requestId)) {
            return *repeated;
        }
        if (!session->value("active", false)) {
            return unauthorized("AUTH_SESSION_INVALID", "登录会话已结束");
        }
        const std::string token = text(body, "refreshToken");
        if (token != text(*session, "refreshToken")) {
            // A token this session once held ends the session; one it never held is refused below
            // and leaves the session active.
            for (const Json& previous : ensureArray(*session, "previousRefreshTokens")) {
                if (previous == token) {
                    endSession(*session);
                    return envelopeFailure(409, "刷新令牌已被使用，登录已结束", "AUTH_REFRESH_REUSED");
                }
            }
            return unauthorized("AUTH_SESSION_INVALID", "登录会话无效");
        }
        // The lookup may add "users" to the document, yet session stays valid because it points
        // into the sessions array's own storage.
        Json* user = findUserById(document, text(*session, "userId"));
        if (!user) {
            endSession(*session);
            return unauthorized("AUTH_SESSION_INVALID", "账号不存在");
        }
        // The data is copied into "answers" before being moved into the reply, so a retry receives
        // exactly these tokens and not a further rotation.
        Json data = issue(document, *session, *user, true);
        (*session)["answers"][requestId] = data;
        return envelopeAnswer(std::move(data));
    });
}

// The session in the body proves the caller's right to log out; allDevices widens the effect to
// each active session of the same user. An already ended session may still log out, in which case
// it is not counted among those ended.
Answer logout(const ServiceRequest& request, ServiceContext& context, bool allDevices) {
    const Json body = objectBodyOf(request);
    return context.state.update("auth", [&](Json& document) -> Answer {
        Json* session = sessionOfBody(document, body);
        if (!session) {
            return unauthorized("AUTH_SESSION_INVALID", "登录会话无效");
        }
        const std::string requestId = text(body, "requestId");
        if (auto repeated = repeatedAnswer(*session, requestId)) {
            return *repeated;
        }
        if (text(*session, "refreshToken") != text(body, "refreshToken")) {
            return unauthorized("AUTH_SESSION_INVALID", "登录会话无效");
        }
        std::vector<std::string> ended;
        const std::string userId = text(*session, "userId");
        for (Json& other : ensureArray(document, "sessions")) {
            // Comparing addresses works because session points into the very array being walked,
            // and the loop neither adds nor removes elements.
            const bool target = allDevices ? text(other, "userId") == userId : &other == session;
            // Sessions that ended earlier are skipped, so the push step below is given just those
            // ended by this call.
            if (target && other.value("active", false)) {
                endSession(other);
                ended.push_back(text(other, "sessionId"));
            }
        }
        // The service disables the push devices of the ended sessions and lists their records.
        Json disabled = disablePushDevicesOfSessions(document, ended);
        // session is read again after disablePushDevicesOfSessions had the document, so that
        // function must not add or remove sessions.
        Json data = {{"sessionId", (*session)["sessionId"]}, {"allDevices", allDevices}, {"disabledDevices", disabled}};
        (*session)["answers"][requestId] = data;
        return envelopeAnswer(std::move(data));
    });
}

// Success is signalled by userId being filled in, not by the returned Answer, which is a default
// one in that case. Callers pass in an empty string and test it afterwards.
Answer requireUser(const ServiceRequest& request, std::string& userId) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    userId = *user;
    return Answer{};
}

Answer listSessions(const ServiceRequest& request, ServiceContext& context) {
    std::string userId;
    Answer refused = requireUser(request, userId);
    if (userId.empty()) {
        return refused;
    }
    // Drops the seven characters of "Bearer ". This relies on requireUser having accepted the
    // request first, as substr throws on a header shorter than that.
    const std::string bearer = request.header("authorization").substr(7);
    const std::optional<AccessClaims> claims = readAccessToken(bearer);
    const Json document = context.state.read("auth");
    Json list = Json::array();
    // The state may not have been written yet, and operator[] on a const document needs the key to
    // exist.
    if (document.is_object() && document.contains("sessions")) {
        for (const Json& session : document["sessions"]) {
            if (text(session, "userId") != userId) {
                continue;
            }
            // Ended sessions are listed too, with "active" false. A seeded session must have each
            // of these fields, because reading a missing key from a const object is undefined.
            // "current" marks the session named in the caller's own access token.
            list.push_back({{"sessionId", session["sessionId"]},
                            {"deviceName", session["deviceName"]},
                            {"platform", session["platform"]},
                            {"active", session["active"]},
                            {"lastRefreshedAt", session["lastRefreshedAt"]},
                            {"current", claims && claims->sessionId == text(session, "sessionId")}});
        }
    }
    return envelopeAnswer(std::move(list));
}

Answer cancelAccount(const ServiceRequest& request, ServiceContext& context) {
    std::string userId;
    Answer refused = requireUser(request, userId);
    if (userId.empty()) {
        return refused;
    }
    return context.state.update("auth", [&](Json& document) {
        Json& users = ensureArray(document, "users");
        for (auto it = users.begin(); it != users.end(); ++it) {
            if (text(*it, "userId") == userId) {
                // Erasing invalidates the iterator, so the loop has to stop here.
                users.erase(it);
                break;
            }
        }
        // The sessions are kept but ended, so a later refresh is turned away by its "active" check
        // before it looks for the erased user.
        for (Json& session : ensureArray(document, "sessions")) {
            if (text(session, "userId") == userId && session.value("active", false)) {
                endSession(session);
            }
        }
        return envelopeAnswer(nullptr);
    });
}

// An unknown code is not an error: the reply is a successful envelope holding true or false.
// Checking does not use the code up, and no sign-in is asked for.
Answer validateInvitation(const ServiceRequest& request, ServiceContext& context) {
    const Json document = context.state.read("auth");
    bool known = false;
    if (document.is_object() && document.contains("invitationCodes")) {
        for (const Json& code : document["invitationCodes"]) {
            known = known || code == request.param("code");
        }
    }
    return envelopeAnswer(known);
}

// The handlers have internal linkage, so they are reached through this object, whose constructor
// receives the routes during static initialization. The two logout routes use lambdas to fix
// allDevices, as a handler takes just the request and the context.
const EndpointRegistration authEndpoints{
    {"POST", "/api/auth/login", login},
    {"POST", "/api/auth/loginByCode", loginByCode},
    {"POST", "/api/auth/register", registerAccount},
    {"POST", "/api/auth/sendVerificationCode", sendVerificationCode},
    {"POST", "/api/auth/resetPasswordByCode", resetPassword},
    {"POST", "/api/auth/sessions/refresh", refresh},
    {"POST", "/api/auth/sessions/logout",
     [](const ServiceRequest& request, ServiceContext& context) { return logout(request, context, false); }},
    {"POST", "/api/auth/sessions/logout-all",
     [](const ServiceRequest& request, ServiceContext& context) { return logout(request, context, true); }},
    {"GET", "/api/auth/sessions", listSessions},
    {"POST", "/api/user/cancelAccount", cancelAccount},
    {"GET", "/api/invitation/validate", validateInvitation},
};

}  // namespace
}  // namespace verdane::test_service
