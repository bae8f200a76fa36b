// Push delivery routes, the account's push devices and delivery
// acknowledgements. A device record's version rises by one with every
// accepted change; a change that names another version is refused with 409
// "PUSH_DEVICE_VERSION_STALE"; a request id answered before gets the same
// answer again without a second change. The routes document is the state
// document "push_routes" when a test wrote one, else one Windows route.
#include "push_endpoints.h"

#include "access_tokens.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "session_user.h"

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// Used when "push_routes" is not an object. It offers a single route that is both enabled and
// configured.
Json pushDefaultRoutes() {
    return Json{{"enabled", true},
                {"deliveryMode", "BUILTIN"},
                {"routes", Json::array({Json{{"routeId", "wns-main"},
                                             {"platform", "WINDOWS"},
                                             {"provider", "WNS"},
                                             {"enabled", true},
                                             {"configured", true}}})}};
}

// A missing key, a value of another type and a non-object all give an empty string, so callers can
// test for a usable text with empty() alone.
std::string pushText(const Json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>()
                                                                                : std::string();
}

// Unlike the profile endpoints, this keeps an unusable body apart from an empty object: malformed
// JSON and non-objects give nullopt.
std::optional<Json> pushBody(const ServiceRequest& request) {
    try {
        Json body = Json::parse(request.body);
        if (body.is_object()) {
            return body;
        }
    } catch (const Json::parse_error&) {
    }
    return std::nullopt;
}

// The token is what follows the first seven characters of the header. A shorter header or an
// unreadable token gives an empty id. The id is stored with the device so that
// disablePushDevicesOfSessions can later find it.
std::string pushSessionOf(const ServiceRequest& request) {
    const std::string authorization = request.header("authorization");
    if (authorization.size() <= 7) {
        return {};
    }
    const std::optional<AccessClaims> claims = readAccessToken(authorization.substr(7));
    return claims ? claims->sessionId : std::string();
}

// The record as the service shows it: without the owner's secret.
Json pushPublic(const Json& device) {
    // Works on a copy, because the stored record must keep its secret and owner for the checks in
    // pushRefusal.
    Json shown = device;
    shown.erase("installationSecret");
    shown.erase("userId");
    return shown;
}

// Devices live inside the "auth" document, next to the accounts, so their handlers update "auth".
// A missing or wrongly typed part is replaced by an empty object, which is why even listing runs
// as an update.
Json& pushDevicesOf(Json& document) {
    if (!document.is_object()) {
        document = Json::object();
    }
    if (!document["pushDevices"].is_object()) {
        document["pushDevices"] = Json::object();
    }
    return document["pushDevices"];
}

// Answers are keyed by request id alone, so registering and unregistering draw on the same set of
// ids. They are stored in the public form, ready to be sent again.
Json& pushAnswersOf(Json& document) {
    if (!document["pushAnswers"].is_object()) {
        document["pushAnswers"] = Json::object();
    }
    return document["pushAnswers"];
}

Answer pushRoutes(const ServiceRequest& request, ServiceContext& context) {
    if (!sessionUser(request)) {
        return refusedSession(request);
    }
    const Json routes = context.state.read("push_routes");
    return envelopeAnswer(routes.is_object() ? routes : pushDefaultRoutes());
}

// Lists the user's disabled devices as well; their current version is needed to enable them again.
Answer pushListDevices(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    return context.state.update("auth", [&](Json& document) {
        Json list = Json::array();
        for (const auto& [id, device] : pushDevicesOf(document).items()) {
            if (pushText(device, "userId") == *user) {
                list.push_back(pushPublic(device));
            }
        }
        return envelopeAnswer(std::move(list));
    });
}

// The checks every change of a device shares; an empty answer when it may go on.
std::optional<Answer> pushRefusal(const Json* device, const Json& body, const std::string& user) {
    // The secret must match whoever asks. With the right secret, another user may take over a
    // device once it is disabled, for example after its old session ended; while it is enabled,
    // the owner alone may change it.
    if (device && ((*device)["installationSecret"] != body["installationSecret"] ||
                   (pushText(*device, "userId") != user && (*device)["enabled"] == true))) {
        return envelopeFailure(403, "设备凭证不符", "PUSH_DEVICE_FORBIDDEN");
    }
    const Json known = device ? (*device)["version"] : Json();
    const Json sent = body.contains("version") ? body["version"] : Json();
    // A device not yet known has a null version, so its first registration must leave "version"
    // out or send null. With version 3 stored, sending 3 passes and sending 2 or nothing is
    // refused.
    if (known != sent) {
        return envelopeFailure(409, "设备状态已变化，请重新读取", "PUSH_DEVICE_VERSION_STALE");
    }
    return std::nullopt;
}

Answer pushRegister(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const std::optional<Json> body = pushBody(request);
    const std::string requestId = body ? pushText(*body, "requestId") : std::string();
    const std::string deviceId = body ? pushText(*body, "deviceId") : std::string();
    // An unusable body leaves requestId empty, and the short circuit then keeps the later tests
    // from dereferencing it. The token must be present but is not stored.
    if (requestId.empty() || deviceId.empty() || pushText(*body, "installationSecret").empty() ||
        pushText(*body, "routeId").empty() || pushText(*body, "token").empty()) {
        return envelopeFailure(400, "参数错误", "PUSH_DEVICE_INVALID");
    }
    const std::string session = pushSessionOf(request);
    return context.state.update("auth", [&](Json& document) -> Answer {
        Json& devices = pushDevicesOf(document);
        Json& answers = pushAnswersOf(document);
        // Comes before the version check on purpose. A request that sent version 3 has raised the
        // device to 4, so its repeat, still carrying 3, would otherwise be refused as stale.
        // Refusals are not remembered, so a refused id can be used again.
        if (answers.contains(requestId)) {
            return envelopeAnswer(answers[requestId]);
        }
        Json* device = devices.contains(deviceId) ? &devices[deviceId] : nullptr;
        if (std::optional<Answer> refused = pushRefusal(device, *body, *user)) {
            return *refused;
        }
        // A new device starts at 0; a later registration continues the count, also when the owner
        // changes.
        const std::int64_t version = device ? (*device)["version"].get<std::int64_t>() + 1 : 0;
        // The record is replaced as a whole, which moves the device to the current user and
        // session. It is enabled only if the client reports the permission as granted.
        Json record{{"deviceId", deviceId},
                    {"version", version},
                    {"authSessionId", session},
                    {"routeId", (*body)["routeId"]},
                    {"platform", (*body).value("platform", "")},
                    {"enabled", (*body).value("permissionGranted", false)},
                    {"userId", *user},
                    {"installationSecret", (*body)["installationSecret"]}};
        devices[deviceId] = record;
        answers[requestId] = pushPublic(record);
        return envelopeAnswer(pushPublic(record));
    });
}

// The record is disabled, not removed, so its version goes on counting and a later registration
// must name it. A device of another user gets the same 404 as an unknown one.
Answer pushUnregister(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const std::optional<Json> body = pushBody(request);
    const std::string requestId = body ? pushText(*body, "requestId") : std::string();
    const std::string deviceId = request.captures.at(0);
    if (requestId.empty()) {
        return envelopeFailure(400, "参数错误", "PUSH_DEVICE_INVALID");
    }
    return context.state.update("auth", [&](Json& document) -> Answer {
        Json& devices = pushDevicesOf(document);
        Json& answers = pushAnswersOf(document);
        if (answers.contains(requestId)) {
            return envelopeAnswer(answers[requestId]);
        }
        if (!devices.contains(deviceId) || pushText(devices[deviceId], "userId") != *user) {
            return envelopeFailure(404, "设备不存在", "PUSH_DEVICE_NOT_FOUND");
        }
        Json& device = devices[deviceId];
        if (std::optional<Answer> refused = pushRefusal(&device, *body, *user)) {
            return *refused;
        }
        device["enabled"] = false;
        device["version"] = device["version"].get<std::int64_t>() + 1;
        answers[requestId] = pushPublic(device);
        return envelopeAnswer(pushPublic(device));
    });
}

Answer pushAcknowledge(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const std::optional<Json> body = pushBody(request);
    const std::string deliveryId = request.captures.at(0);
    // Without a usable body the update is not run at all. The device is checked by id and secret
    // in "auth", and the acknowledgement is written in a second, separate update of "push_acks".
    const bool known = body && context.state.update("auth", [&](Json& document) {
        Json& devices = pushDevicesOf(document);
        const std::string deviceId = pushText(*body, "deviceId");
        return devices.contains(deviceId) && devices[deviceId]["installationSecret"] == (*body)["installationSecret"];
    });
    if (!known) {
        return envelopeFailure(404, "设备不存在", "PUSH_DEVICE_NOT_FOUND");
    }
    context.state.update("push_acks", [&](Json& acks) {
        if (!acks.is_array()) {
            acks = Json::array();
        }
        // Each accepted call adds an entry, so a repeated acknowledgement appears twice. The event
        // is recorded as sent, without a check against known names.
        acks.push_back(Json{{"userId", *user}, {"deliveryId", deliveryId}, {"event", (*body).value("event", "")}});
    });
    return envelopeAnswer(nullptr);
}

// The group in each pattern is what the handler reads as captures.at(0): the device id for
// unregistering, the delivery id for acknowledging.
const EndpointRegistration pushEndpoints{
    {"GET", "/api/push/routes", pushRoutes},
    {"GET", "/api/push/devices", pushListDevices},
    {"PUT", "/api/push/devices", pushRegister},
    {"POST", "/api/push/devices/([^/]+)/unregister", pushUnregister},
    {"POST", "/api/push/deliveries/([^/]+)/ack", pushAcknowledge},
};

}  // namespace

// Takes the "auth" document from the caller, who must already be inside an update of it, and opens
// none itself. Returns the public form of just the devices it switched off; those already disabled
// keep their version and are left out.
Json disablePushDevicesOfSessions(Json& authDocument, const std::vector<std::string>& sessionIds) {
    Json disabled = Json::array();
    for (auto& [id, device] : pushDevicesOf(authDocument).items()) {
        const std::string session = pushText(device, "authSessionId");
        if (device["enabled"] == true && std::find(sessionIds.begin(), sessionIds.end(), session) != sessionIds.end()) {
            device["enabled"] = false;
            // The version rises here too, so a client still holding the old one is refused as
            // stale and has to read the device again.
            device["version"] = device["version"].get<std::int64_t>() + 1;
            disabled.push_back(pushPublic(device));
        }
    }
    return disabled;
}

}  // namespace verdane::test_service
