// Seed partners, the AI memory, analysis results and the analysis preference
// of the signed-in user, in the state document "personal": {userId: {
//     "partners": [userId], "requests": [{requestId, from, to}],
//     "settings": {defaultSendPermission, receiveNotifications, version},
//     "memory": {enabled, available, vipEligible, requiredVipLevel, updating, lastError, facts, instructions, version},
//     "shared": {recordId: shared record}, "preference": {enabled, administratorEnabled, generationOffsetMs}}}.
// Users are those of the "auth" document. A write with a stale `version` answers 409.
#include "endpoint_registry.h"
#include "envelope.h"
#include "practice_state.h"
#include "session_user.h"

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// Gives the user's record inside `document`, filled with defaults if the key is absent or holds
// something other than an object. The reference points into `document`, and ordered_json keeps its
// members in a vector, so a later call that adds another user may move this record. Take the
// reference again after such a call.
Json& personalOf(Json& document, const std::string& user) {
    if (!document.is_object()) {
        document = Json::object();
    }
    Json& mine = document[user];
    if (!mine.is_object()) {
        mine = Json{{"partners", Json::array()},
                    {"settings", {{"defaultSendPermission", "NOTICE"}, {"receiveNotifications", true}, {"version", 1}}},
                    {"memory",
                     {{"enabled", false},
                      {"available", true},
                      {"vipEligible", true},
                      {"requiredVipLevel", 1},
                      {"updating", false},
                      {"lastError", nullptr},
                      {"facts", Json::array()},
                      {"instructions", ""},
                      {"version", 1}}},
                    {"shared", Json::object()},
                    {"preference", {{"enabled", false}, {"administratorEnabled", true}, {"generationOffsetMs", 30600000}}},
                    {"next", 1}};
    }
    return mine;
}

// An empty, malformed or non-object body gives nullopt, and each handler picks its own answer for
// that: a 400, a 409 or, in partnerDecision, a decline.
std::optional<Json> personalBody(const ServiceRequest& request) {
    try {
        Json body = Json::parse(request.body);
        if (body.is_object()) {
            return body;
        }
    } catch (const Json::parse_error&) {
    }
    return std::nullopt;
}

// Without a `users` array the result is empty, so partner lists and searches come out empty
// instead of failing. Names are strings in the result, which partnerSearch relies on when it reads
// them.
std::vector<Json> personalUsers(ServiceContext& context) {
    std::vector<Json> users;
    const Json auth = context.state.read("auth");
    if (auth.is_object() && auth.contains("users") && auth["users"].is_array()) {
        for (const Json& user : auth["users"]) {
            // A new account has no user name yet: its "username" is null.
            const auto name = user.find("username");
            users.push_back(Json{{"userId", user.value("userId", "")},
                                 {"username", name != user.end() && name->is_string() ? *name : Json("")},
                                 {"avatarName", nullptr}});
        }
    }
    return users;
}

// An id without an account still gives an object, with `userId` alone, so its request stays in the
// list.
Json personalPerson(ServiceContext& context, const std::string& userId) {
    for (const Json& user : personalUsers(context)) {
        if (user["userId"] == userId) {
            return user;
        }
    }
    return Json{{"userId", userId}};
}

// Compares JSON values: 3 matches 3, while null or the string "3" doesn't match a stored number. A
// null can therefore stand for "no version sent" and ends in a conflict.
bool personalStale(const Json& stored, const Json& sent) { return sent != stored["version"]; }

// Checks the session first, then hands `change` the whole "personal" document and the user id, and
// returns its Answer as the reply. Edits land in the document being updated, so a check and the
// write that depends on it belong in the same `change`.
template <typename Change>
Answer personalChange(const ServiceRequest& request, ServiceContext& context, Change change) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    return context.state.update("personal", [&](Json& document) { return change(document, *user); });
}

Answer partnersList(const ServiceRequest& request, ServiceContext& context) {
    const std::vector<Json> users = personalUsers(context);
    return personalChange(request, context, [&](Json& document, const std::string& user) {
        Json listed = Json::array();
        for (const Json& id : personalOf(document, user)["partners"]) {
            for (const Json& person : users) {
                if (person["userId"] == id) {
                    listed.push_back(person);
                }
            }
        }
        return envelopeAnswer(listed);
    });
}

Answer partnerRequests(const ServiceRequest& request, ServiceContext& context) {
    const auto me = sessionUser(request);
    if (!me) {
        return refusedSession(request);
    }
    const Json requests = context.state.read("partner_requests");
    Json listed = Json::array();
    if (requests.is_array()) {
        for (const Json& open : requests) {
            if (open["from"] == *me || open["to"] == *me) {
                // The person shown is the other side. For a request from u1 to u2, u1 gets
                // incoming false with u2, and u2 gets incoming true with u1.
                const bool incoming = open["to"] == *me;
                listed.push_back(Json{{"requestId", open["requestId"]},
                                      {"incoming", incoming},
                                      {"person", personalPerson(context, open[incoming ? "from" : "to"].get<std::string>())}});
            }
        }
    }
    if (request.method == "GET") {
        return envelopeAnswer(listed);
    }
    const std::optional<Json> body = personalBody(request);
    if (!body || !(*body)["userId"].is_string() || (*body)["userId"] == *me) {
        return envelopeFailure(400, "参数错误", "SEED_PARTNER_INVALID");
    }
    return context.state.update("partner_requests", [&](Json& all) {
        if (!all.is_array()) {
            all = Json::array();
        }
        all.push_back(Json{{"requestId", "r" + std::to_string(all.size() + 1)}, {"from", *me}, {"to", (*body)["userId"]}});
        return envelopeAnswer(nullptr);
    });
}

// Works in two updates: the first takes the request out of "partner_requests", the second links
// the two users if it was accepted. As the request is gone after the first, repeating the call
// gives 404 and doesn't add the partners twice.
Answer partnerDecision(const ServiceRequest& request, ServiceContext& context) {
    const auto me = sessionUser(request);
    if (!me) {
        return refusedSession(request);
    }
    const std::optional<Json> body = personalBody(request);
    const std::string id = practice::decodedSegment(request.captures.at(0));
    std::optional<std::string> from;
    context.state.update("partner_requests", [&](Json& all) {
        if (!all.is_array()) {
            return;
        }
        for (auto it = all.begin(); it != all.end(); ++it) {
            // Matching `to` as well means that only the addressee can decide; the sender gets the
            // same 404 as for an unknown id.
            if ((*it)["requestId"] == id && (*it)["to"] == *me) {
                from = (*it)["from"].get<std::string>();
                // erase invalidates `it`, so the sender's id is copied out before and the loop is
                // left right after.
                all.erase(it);
                return;
            }
        }
    });
    if (!from) {
        return envelopeFailure(404, "申请不存在", "SEED_PARTNER_REQUEST_NOT_FOUND");
    }
    // No body, or one without `accept`, counts as declining: the request is already removed and no
    // link is made.
    if (body && body->value("accept", false) == true) {
        context.state.update("personal", [&](Json& document) {
            // Each user has a separate list, so the link is written on both sides. personalOf is
            // called afresh for the second, as adding that record may move the first.
            personalOf(document, *me)["partners"].push_back(*from);
            personalOf(document, *from)["partners"].push_back(*me);
        });
    }
    return envelopeAnswer(nullptr);
}

Answer partnerRemove(const ServiceRequest& request, ServiceContext& context) {
    const std::string other = practice::decodedSegment(request.captures.at(0));
    return personalChange(request, context, [&](Json& document, const std::string& user) {
        // Drops `other` from the user's list, then the user from the list of `other`. Ids that are
        // not linked leave both lists as they were and still get a success answer.
        for (const std::string& side : {user, other}) {
            Json& partners = personalOf(document, side)["partners"];
            Json kept = Json::array();
            for (const Json& id : partners) {
                if (id != (side == user ? other : user)) {
                    kept.push_back(id);
                }
            }
            partners = kept;
        }
        return envelopeAnswer(nullptr);
    });
}

Answer partnerSearch(const ServiceRequest& request, ServiceContext& context) {
    const std::vector<Json> users = personalUsers(context);
    const Json requests = context.state.read("partner_requests");
    const std::string query = request.param("query");
    return personalChange(request, context, [&](Json& document, const std::string& user) {
        const Json partners = personalOf(document, user)["partners"];
        Json found = Json::array();
        for (Json person : users) {
            const std::string id = person["userId"].get<std::string>();
            // Skips the user, then keeps an account whose name contains the query, case included,
            // or whose id equals it. An empty query is found in any name, so it lists everyone
            // else.
            if (id == user || (person["username"].get<std::string>().find(query) == std::string::npos && id != query)) {
                continue;
            }
            // Partners are checked first and requests after, so an open request in either
            // direction wins: a partner with one shows PENDING, not ACCEPTED.
            std::string status = "NONE";
            for (const Json& partner : partners) {
                status = partner == id ? "ACCEPTED" : status;
            }
            if (requests.is_array()) {
                for (const Json& open : requests) {
                    if ((open["from"] == user && open["to"] == id) || (open["to"] == user && open["from"] == id)) {
                        status = "PENDING";
                    }
                }
            }
            person["status"] = status;
            found.push_back(person);
        }
        return envelopeAnswer(found);
    });
}

Answer partnerSettings(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<Json> body = personalBody(request);
    return personalChange(request, context, [&](Json& document, const std::string& user) {
        Json& settings = personalOf(document, user)["settings"];
        if (request.method == "PUT") {
            // A missing or unreadable body is answered like an outdated version. If two devices
            // hold version 1, the first PUT raises it to 2 and the second, still sending 1, gets
            // 409.
            if (!body || personalStale(settings, (*body)["version"])) {
                return envelopeFailure(409, "设置已在其他设备修改", "SEED_PARTNER_SETTINGS_CONFLICT");
            }
            // A PUT replaces both settings: a field left out goes back to its default, not to the
            // stored value.
            settings["defaultSendPermission"] = body->value("defaultSendPermission", Json("NOTICE"));
            settings["receiveNotifications"] = body->value("receiveNotifications", Json(true));
            settings["version"] = settings["version"].get<std::int64_t>() + 1;
        }
        return envelopeAnswer(settings);
    });
}

Answer sharedAction(const ServiceRequest& request, ServiceContext& context) {
    const std::string id = practice::decodedSegment(request.captures.at(0));
    return personalChange(request, context, [&](Json& document, const std::string& user) {
        // Const, so that looking up an id can't add it. The const operator[] must not be given an
        // absent key, hence the `contains` test first.
        const Json& shared = personalOf(document, user)["shared"];
        if (!shared.contains(id)) {
            return envelopeFailure(404, "记录不存在", "SEED_PARTNER_SHARED_NOT_FOUND");
        }
        return envelopeAnswer(shared[id]);
    });
}

// Serves five routes, told apart by method and by whether the path captured a fact id. GET returns
// at once; the writes share the version check before the branches and the version step after them,
// so a branch that returns early leaves the version as it was.
Answer memoryCall(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<Json> body = personalBody(request);
    return personalChange(request, context, [&](Json& document, const std::string& user) {
        Json& memory = personalOf(document, user)["memory"];
        if (request.method == "GET") {
            return envelopeAnswer(memory);
        }
        // Without a body this is null, which doesn't match a stored number, so the call ends in
        // the conflict below. That is what lets the PUT and POST branches use `body->` with no
        // test of their own.
        Json sent = body ? (*body)["version"] : Json();
        if (request.method == "DELETE") {
            // DELETE carries its version in the query. Text that stoll can't read, or a value out
            // of range, becomes null and so a conflict.
            try {
                sent = std::stoll(request.param("version"));
            } catch (const std::exception&) {
                sent = nullptr;
            }
        }
        if (personalStale(memory, sent)) {
            return envelopeFailure(409, "记忆已在其他设备修改", "MEMORY_VERSION_CONFLICT");
        }
        if (request.method == "PUT") {
            memory["enabled"] = body->value("enabled", false) == true;
        } else if (request.method == "DELETE" && request.captures.empty()) {
            // Clearing everything also switches the memory off. The version isn't reset but goes
            // up as for other writes, so a device holding the old content stays outdated.
            memory["enabled"] = false;
            memory["facts"] = Json::array();
            memory["instructions"] = "";
        } else if (request.method == "DELETE") {
            const std::string factId = practice::decodedSegment(request.captures.at(0));
            Json kept = Json::array();
            for (const Json& fact : memory["facts"]) {
                if (fact["id"] != factId) {
                    kept.push_back(fact);
                }
            }
            memory["facts"] = kept;
        } else {
            // Adding an instruction is the one write bound to eligibility; switching and deleting
            // work without it.
            if (memory["vipEligible"] == false) {
                return envelopeFailure(403, "会员等级不足", "MEMORY_VIP_REQUIRED");
            }
            const std::string instruction = body->value("instruction", std::string());
            // Stored instructions that are absent or null count as empty. New ones are appended on
            // a line of their own: "A" followed by "B" becomes "A", a newline, "B".
            const std::string previous = memory.value("instructions", Json()).is_string() ? memory["instructions"].get<std::string>() : "";
            memory["instructions"] = previous.empty() ? instruction : previous + "\n" + instruction;
            if (!memory["facts"].is_array()) {
                memory["facts"] = Json::array();
            }
            // The text is kept twice, in the joined instructions and as a fact; deleting the fact
            // later leaves the instructions alone.
            memory["facts"].push_back(Json{{"id", "f" + std::to_string(memory["facts"].size() + 1)}, {"text", instruction}});
        }
        memory["version"] = memory["version"].get<std::int64_t>() + 1;
        return envelopeAnswer(memory);
    });
}

Answer analysisResult(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const Json results = context.state.read("llm_results");
    const std::string id = practice::decodedSegment(request.captures.at(0));
    if (results.is_object() && results.contains(id)) {
        return envelopeAnswer(results[id]);
    }
    return envelopeFailure(404, "结果不存在", "LLM_INVOCATION_NOT_FOUND");
}

Answer analysisPreference(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<Json> body = personalBody(request);
    return personalChange(request, context, [&](Json& document, const std::string& user) {
        Json& preference = personalOf(document, user)["preference"];
        if (request.method == "PUT") {
            // Takes a real boolean only; 1 or "true" gives 400. The other two fields of the
            // preference can't be changed by this call, and there is no version to check.
            if (!body || !(*body)["enabled"].is_boolean()) {
                return envelopeFailure(400, "参数错误", "AI_PREFERENCE_INVALID");
            }
            preference["enabled"] = (*body)["enabled"];
        }
        return envelopeAnswer(preference);
    });
}

// Handlers listed under several methods branch on `request.method`. Those that call
// `captures.at(0)` need a pattern with a group, and memoryCall relies on plain /api/me/memory
// having none: that is how it tells clearing everything from deleting one fact.
const EndpointRegistration personalEndpoints{
    {"GET", "/api/seed-partners", partnersList},
    {"GET", "/api/seed-partners/requests", partnerRequests},
    {"POST", "/api/seed-partners/requests", partnerRequests},
    {"POST", "/api/seed-partners/requests/([^/]+)/decision", partnerDecision},
    {"GET", "/api/seed-partners/settings", partnerSettings},
    {"PUT", "/api/seed-partners/settings", partnerSettings},
    {"GET", "/api/seed-partners/search", partnerSearch},
    {"GET", "/api/seed-partners/shared-actions/([^/]+)", sharedAction},
    {"DELETE", "/api/seed-partners/([^/]+)", partnerRemove},
    {"GET", "/api/me/memory", memoryCall},
    {"PUT", "/api/me/memory", memoryCall},
    {"DELETE", "/api/me/memory", memoryCall},
    {"POST", "/api/me/memory/edits", memoryCall},
    {"DELETE", "/api/me/memory/facts/([^/]+)", memoryCall},
    {"GET", "/api/llm/invocations/([^/]+)/result", analysisResult},
    {"GET", "/api/ai/analysis-preference", analysisPreference},
    {"PUT", "/api/ai/analysis-preference", analysisPreference},
};

}  // namespace
}  // namespace verdane::test_service
