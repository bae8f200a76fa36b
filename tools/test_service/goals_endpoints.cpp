// Goals and custom seeds of the signed-in user, kept per user in the shared
// state documents so other endpoint families can read and write them:
//   "goals":        {userId: {goalId: goal JSON as "/goals/all" lists it}}
//   "custom_seeds": {userId: {seedId: custom seed JSON}}
//
// Update contract: a key absent from an update body leaves the field as it is;
// "description" or "deadline" given as null clears that field; any other key
// given as null is refused. Completing sets "completedAt", a soft delete sets
// "deleted" (the status is kept) and a restore clears it.
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "session_user.h"

#include <algorithm>
#include <stdexcept>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

Answer goalsBadRequest(const std::string& message) { return envelopeFailure(400, message, "GOAL_INVALID"); }

// Gives nothing both for text that does not parse and for valid JSON that is not an object, such
// as [1]. Callers can therefore use contains() and value() on the result without checking its
// kind.
std::optional<Json> goalsBody(const ServiceRequest& request) {
    try {
        Json body = Json::parse(request.body);
        if (body.is_object()) {
            return body;
        }
    } catch (const Json::parse_error&) {
    }
    return std::nullopt;
}

// The integer 42 and the string "42" both become "42", so either form finds the same entry. Any
// other kind gives an empty string, which the callers treat as no usable id.
std::string goalsIdText(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_integer()) {
        return value.dump();
    }
    return {};
}

// Gives the user's own map inside the document, replacing a document or entry of the wrong kind
// with an empty object. The result refers into the document, so it must not outlive the update
// callback. The custom seed handlers use it too, as both documents are laid out per user.
Json& goalsOfUser(Json& document, const std::string& user) {
    if (!document.is_object()) {
        document = Json::object();
    }
    if (!document[user].is_object()) {
        document[user] = Json::object();
    }
    return document[user];
}

bool goalsValidTitle(const Json& title) { return title.is_string() && !title.get<std::string>().empty(); }

// A problem with the kinds of the keys a goal keeps, or none.
std::optional<std::string> goalsFieldProblem(const Json& body, bool update) {
    if (body.contains("description") && !body["description"].is_null() && !body["description"].is_string()) {
        return "参数错误: description";
    }
    // Null passes in both modes: it means no deadline on creation and clears it on update. A
    // fraction such as 1.5 or a number in quotes is refused.
    if (body.contains("deadline") && !body["deadline"].is_null() && !body["deadline"].is_number_integer()) {
        return "参数错误: deadline";
    }
    for (const char* key : {"seedIds", "customSeedIds", "milestones"}) {
        // On creation a null list is accepted, because goalsCreate stores it as an empty array. An
        // update copies the value as it is, so there a null would replace the array and is
        // refused.
        if (body.contains(key) && !(body[key].is_array() || (!update && body[key].is_null()))) {
            return std::string("参数错误: ") + key;
        }
    }
    // Only an update can set the status; goalsCreate ignores the key and starts each goal as
    // IN_PROGRESS.
    if (update && body.contains("status")) {
        const Json& status = body["status"];
        if (!status.is_string() || (status != "IN_PROGRESS" && status != "COMPLETED")) {
            return "参数错误: status";
        }
    }
    return std::nullopt;
}

Answer goalsList(const ServiceRequest& request, ServiceContext& context) {
    // The session decides whose entry is read, so a request has no way to name another user here.
    // The other handlers start with the same check.
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    int page = 1;
    int pageSize = 20;
    // std::stoi throws for text that does not start with a number and for a number too large for
    // int; both end as a 400 answer.
    try {
        if (!request.param("page").empty()) {
            page = std::stoi(request.param("page"));
        }
        if (!request.param("pageSize").empty()) {
            pageSize = std::stoi(request.param("pageSize"));
        }
        // "size" is read last, so it wins when the request carries both "size" and "pageSize".
        if (!request.param("size").empty()) {
            pageSize = std::stoi(request.param("size"));
        }
    } catch (const std::exception&) {
        return goalsBadRequest("分页参数错误");
    }
    // A page size of at least 1 also keeps the division below defined.
    if (page < 1 || pageSize < 1 || pageSize > 100) {
        return goalsBadRequest("分页参数错误");
    }
    const Json document = context.state.read("goals");
    Json items = Json::array();
    if (document.is_object() && document.contains(*user) && document[*user].is_object()) {
        const std::string status = request.param("status");
        // Softly deleted goals are listed too, with "deleted" set to true. A goal without a status
        // yields null here, which no filter text equals.
        for (const auto& [id, goal] : document[*user].items()) {
            if (status.empty() || goal.value("status", Json()) == status) {
                items.push_back(goal);
            }
        }
    }
    const auto total = static_cast<std::int64_t>(items.size());
    // Rounds up: 41 goals at 20 a page give (41 + 19) / 20 = 3 pages, and no goals give 19 / 20 =
    // 0. The total counts only goals that passed the status filter.
    const std::int64_t pages = (total + pageSize - 1) / pageSize;
    Json slice = Json::array();
    // Page 3 of 41 goals at 20 a page runs from 40 up to min(41, 60), so it holds one goal; a page
    // past the end is empty. The products are taken in 64 bits because a large page number times
    // the size would overflow int.
    for (std::int64_t i = std::int64_t(page - 1) * pageSize;
         i < std::min<std::int64_t>(total, std::int64_t(page) * pageSize); ++i) {
        slice.push_back(items[size_t(i)]);
    }
    return envelopeAnswer(Json{{"items", slice}, {"currentPage", page}, {"totalPages", pages}, {"totalItems", total}});
}

Answer goalsCreate(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const auto body = goalsBody(request);
    // A missing title is read as null, which goalsValidTitle refuses just like an empty string.
    if (!body || !goalsValidTitle(body->value("title", Json()))) {
        return goalsBadRequest("目标名称不能为空");
    }
    if (const auto problem = goalsFieldProblem(*body, false)) {
        return goalsBadRequest(*problem);
    }
    // A goalId chosen by the client makes the creation repeatable. One that is present but
    // unusable, such as null or "", is refused and not replaced with a random id, since the client
    // would not know the new one.
    const std::string id = body->contains("goalId") ? goalsIdText((*body)["goalId"]) : randomUuid();
    if (id.empty()) {
        return goalsBadRequest("参数错误: goalId");
    }
    const std::int64_t now = nowMs();
    return context.state.update("goals", [&](Json& document) {
        Json& goals = goalsOfUser(document, *user);
        // The stored goal is returned unchanged, whatever the repeated body holds and even if the
        // goal is softly deleted.
        if (goals.contains(id)) {
            // A replayed creation answers the goal it made the first time.
            return envelopeAnswer(goals[id]);
        }
        // Turns a missing or null list into an empty array, so a new goal has arrays under all
        // three list keys.
        const auto listOr = [&](const char* key) {
            return body->contains(key) && (*body)[key].is_array() ? (*body)[key] : Json::array();
        };
        // The time was taken once before the update, so syncedAt and lastUpdated are equal on a
        // new goal, and createdAt is too unless the client sent an integer of its own.
        Json goal{
            {"goalId", id},
            {"title", (*body)["title"]},
            {"description", body->value("description", Json())},
            {"deadline", body->value("deadline", Json())},
            {"seedIds", listOr("seedIds")},
            {"customSeedIds", listOr("customSeedIds")},
            {"status", "IN_PROGRESS"},
            {"createdAt", body->contains("createdAt") && (*body)["createdAt"].is_number_integer() ? (*body)["createdAt"]
                                                                                                  : Json(now)},
            {"syncedAt", now},
            {"lastUpdated", now},
            {"completedAt", nullptr},
            {"deleted", false},
            {"milestones", listOr("milestones")}};
        goals[id] = goal;
        return envelopeAnswer(goal);
    });
}

Answer goalsUpdate(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const auto body = goalsBody(request);
    if (!body) {
        return goalsBadRequest("参数错误");
    }
    const std::string id = goalsIdText(body->value("goalId", Json()));
    // An absent title is fine here, but null or an empty one is refused. These checks run before
    // the update, so a refused body changes nothing, and a bad field answers 400 even when the
    // goal does not exist.
    if (body->contains("title") && !goalsValidTitle((*body)["title"])) {
        return goalsBadRequest("目标名称不能为空");
    }
    if (const auto problem = goalsFieldProblem(*body, true)) {
        return goalsBadRequest(*problem);
    }
    return context.state.update("goals", [&](Json& document) {
        Json& goals = goalsOfUser(document, *user);
        if (id.empty() || !goals.contains(id)) {
            return envelopeFailure(404, "目标不存在", "GOAL_NOT_FOUND");
        }
        Json& goal = goals[id];
        // Only these keys are copied, so a "deleted" or "createdAt" in the body has no effect. A
        // list replaces the stored one as a whole and is not merged with it.
        for (const char* key : {"title", "description", "deadline", "seedIds", "customSeedIds", "milestones"}) {
            if (body->contains(key)) {
                goal[key] = (*body)[key];
            }
        }
        if (body->contains("status")) {
            goal["status"] = (*body)["status"];
            // Going back to IN_PROGRESS clears the completion time. Sending COMPLETED for a goal
            // that is already completed stamps it anew.
            goal["completedAt"] = (*body)["status"] == "COMPLETED" ? Json(nowMs()) : Json();
        }
        goal["lastUpdated"] = nowMs();
        return envelopeAnswer(goal);
    });
}

// Soft delete, restore and hard delete: {"goalId"} in the body.
Answer goalsChange(const ServiceRequest& request, ServiceContext& context, const char* change) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const auto body = goalsBody(request);
    // A body that cannot be used leaves the id empty, so it ends in the same 404 as an unknown
    // goal.
    const std::string id = body ? goalsIdText(body->value("goalId", Json())) : std::string();
    return context.state.update("goals", [&](Json& document) {
        Json& goals = goalsOfUser(document, *user);
        if (id.empty() || !goals.contains(id)) {
            return envelopeFailure(404, "目标不存在", "GOAL_NOT_FOUND");
        }
        // Made a std::string so that == compares the text; on two char pointers it would compare
        // addresses.
        const std::string what = change;
        if (what == "hard-delete") {
            // Removes the entry whether or not it was softly deleted first. A later creation with
            // the same goalId then makes a new goal, where a softly deleted one would be answered
            // as a replay.
            goals.erase(id);
        } else {
            // True for "delete" and false for any other word that gets here, which in the routes
            // below is "restore". The status and completedAt stay as they are.
            goals[id]["deleted"] = what == "delete";
            goals[id]["lastUpdated"] = nowMs();
        }
        return envelopeAnswer(nullptr);
    });
}

Answer customSeedsList(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const Json document = context.state.read("custom_seeds");
    Json items = Json::array();
    if (document.is_object() && document.contains(*user) && document[*user].is_object()) {
        // There is no paging here: all the user's seeds come back in one answer, in the order the
        // document holds them.
        for (const auto& [id, seed] : document[*user].items()) {
            items.push_back(seed);
        }
    }
    return envelopeAnswer(Json{{"items", items}});
}

Answer customSeedsCreate(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const auto body = goalsBody(request);
    // The negative name may be left out, but if the key is present it must be a string, so null is
    // refused.
    if (!body || !goalsValidTitle(body->value("positiveName", Json())) ||
        (body->contains("negativeName") && !(*body)["negativeName"].is_string())) {
        return envelopeFailure(400, "种子名称不能为空", "CUSTOM_SEED_INVALID");
    }
    return context.state.update("custom_seeds", [&](Json& document) {
        Json& seeds = goalsOfUser(document, *user);
        for (const auto& [id, seed] : seeds.items()) {
            // Only the positive name decides, and it must match exactly, letter case included. The
            // search covers this user's seeds alone, so two users can have seeds of the same name.
            if (seed["positiveName"] == (*body)["positiveName"]) {
                // Refused inside a plain 200 answer, as the live service does.
                Answer refused = envelopeFailure(409, "自定义种子已存在", "CUSTOM_SEED_EXISTS");
                // The body is already serialised with code 409 at this point, so changing the
                // status affects only the HTTP side. Clients must look at the envelope's code to
                // notice the refusal.
                refused.status = 200;
                return refused;
            }
        }
        const std::string id = randomUuid();
        Json seed{{"seedId", id},
                  {"positiveName", (*body)["positiveName"]},
                  {"negativeName", body->value("negativeName", Json())},
                  {"createdAt", nowMs()}};
        seeds[id] = seed;
        return envelopeAnswer(seed);
    });
}

Answer customSeedsDelete(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const auto body = goalsBody(request);
    const std::string id = body ? goalsIdText(body->value("seedId", Json())) : std::string();
    // The goals are searched first, so a linked seed gets 409 before its existence is checked. A
    // softly deleted goal still holds its seeds, as it can be restored; removing the seed from
    // customSeedIds or hard-deleting the goal frees it.
    const Json goals = context.state.read("goals");
    if (goals.is_object() && goals.contains(*user) && goals[*user].is_object()) {
        for (const auto& [goalId, goal] : goals[*user].items()) {
            // value() returns a copy, which the const reference keeps alive for the loop body. A
            // goal without the key counts as having no seeds.
            const Json& custom = goal.value("customSeedIds", Json::array());
            if (custom.is_array() && std::find(custom.begin(), custom.end(), Json(id)) != custom.end()) {
                return envelopeFailure(409, "该种子正被目标关联", "CUSTOM_SEED_IN_USE");
            }
        }
    }
    return context.state.update("custom_seeds", [&](Json& document) {
        Json& seeds = goalsOfUser(document, *user);
        if (id.empty() || !seeds.contains(id)) {
            return envelopeFailure(404, "种子不存在", "CUSTOM_SEED_NOT_FOUND");
        }
        seeds.erase(id);
        return envelopeAnswer(nullptr);
    });
}

// The three lambdas pass the words that goalsChange compares, so each word must stay in step with
// the tests there.
const EndpointRegistration goalsEndpoints{
    {"GET", "/api/goals/all", goalsList},
    {"POST", "/api/goals/create", goalsCreate},
    {"POST", "/api/goals/update", goalsUpdate},
    {"POST", "/api/goals/delete",
     [](const ServiceRequest& request, ServiceContext& context) { return goalsChange(request, context, "delete"); }},
    {"POST", "/api/goals/restore",
     [](const ServiceRequest& request, ServiceContext& context) { return goalsChange(request, context, "restore"); }},
    {"POST", "/api/goals/hard-delete",
     [](const ServiceRequest& request, ServiceContext& context) {
         return goalsChange(request, context, "hard-delete");
     }},
    {"GET", "/api/custom-seeds/list", customSeedsList},
    {"POST", "/api/custom-seeds/create", customSeedsCreate},
    {"DELETE", "/api/custom-seeds/delete", customSeedsDelete},
};

}  // namespace
}  // namespace verdane::test_service
