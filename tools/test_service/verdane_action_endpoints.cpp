// The service's action records, per user: pages newest first, detail,
// create (the client's id and creation time are kept, a repeated create of
// the same id answers the stored record), update and delete. Listed actions
// carry their commitments from the "commitments" document. Faults come from
// route scripts.
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "verdane_records.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace verdane::test_service {
namespace {

using records::Json;

// The members applyActionFields copies from a request body. Ids, times and pluginContent are not
// among them, since the handlers set those by their own rules.
const char* const kActionFields[] = {"title",
                                     "description",
                                     "type",
                                     "actionRank",
                                     "seedIds",
                                     "customSeedIds",
                                     "goalIds",
                                     "imageNames",
                                     "pluginName",
                                     "seedPartnerUserId",
                                     "seedPartnerPermission",
                                     "seedPartner"};

// "timestamp" takes precedence over "createdAt". A value that is not a number counts as 0 and so
// lands behind all actions with a positive time.
std::int64_t actionTime(const Json& action) {
    const Json& time = action.contains("timestamp") ? action["timestamp"] : action["createdAt"];
    return time.is_number() ? time.get<std::int64_t>() : 0;
}

// The action with its commitments, as the list and the detail answer it.
Json listedAction(const Json& action, const std::multimap<std::string, const Json*>& commitmentsByAction) {
    // Works on a copy, so the commitments never get into the stored action.
    Json listed = action;
    Json commitments = Json::array();
    // Entries with equal keys keep their order of insertion, so commitments appear in the order
    // the user's records were walked.
    const auto [from, to] = commitmentsByAction.equal_range(records::textOf(action["actionId"]));
    for (auto it = from; it != to; ++it) {
        commitments.push_back(*it->second);
    }
    // Counted before the move on the next line empties the array.
    listed["commitmentCount"] = commitments.size();
    listed["commitments"] = std::move(commitments);
    return listed;
}

// Groups a user's commitments by action in one pass, so that listing a page need not search them
// all for each action. The index holds pointers into `userCommitments`, which must outlive it and
// stay unchanged.
std::multimap<std::string, const Json*> commitmentsByAction(const Json& userCommitments) {
    std::multimap<std::string, const Json*> index;
    if (userCommitments.is_object()) {
        for (const auto& [id, commitment] : userCommitments.items()) {
            const std::string actionId = records::textOf(commitment.value("actionId", Json()));
            // Commitments that belong to no action are left out; otherwise they would gather under
            // the empty id.
            if (!actionId.empty()) {
                index.emplace(actionId, &commitment);
            }
        }
    }
    return index;
}

// The user's actions newest first, ties by id.
std::vector<const Json*> newestActionsFirst(const Json& document, const std::string& userId) {
    // The result points into `document` and is valid only while that is unchanged. An unknown user
    // gives an empty list.
    std::vector<const Json*> ordered;
    if (!document.is_object() || !document.contains(userId) || !document[userId].is_object()) {
        return ordered;
    }
    // Sort keys read once per action.
    std::vector<std::tuple<std::int64_t, std::string, const Json*>> keyed;
    keyed.reserve(document[userId].size());
    for (const auto& [id, action] : document[userId].items()) {
        // The time is negated so that the plain ascending sort puts the newest first while ids
        // still ascend. Times a=100, c=300, b=300 give (-300, b), (-300, c), (-100, a). Ids are
        // unique within an object, so the pointers are never compared.
        keyed.emplace_back(-actionTime(action), id, &action);
    }
    std::sort(keyed.begin(), keyed.end());
    ordered.reserve(keyed.size());
    for (const auto& entry : keyed) {
        ordered.push_back(std::get<2>(entry));
    }
    return ordered;
}

// Joins two documents: the actions supply the order and the page, the commitments are looked up
// for the actions on that page. The commitments are read on every request and are not part of the
// kept order, so a change to them shows without sorting again.
Answer listActions(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const int page = records::positiveParam(request, "page", 1);
    const int size = records::positiveParam(request, "size", 20);
    // Must stay alive until the page is built, because the index below points into it.
    const Json commitments = context.state.read("commitments");
    const Json* userCommitments =
        commitments.is_object() && commitments.contains(*caller.userId) ? &commitments[*caller.userId] : nullptr;
    // Both branches lvalues: the index points into the document, never into a temporary copy.
    const Json noCommitments;
    const auto index = commitmentsByAction(userCommitments ? *userCommitments : noCommitments);
    // Listing makes the user's (empty) map of actions, as it always has; only
    // that first time does the document change.
    struct Unused {};
    // A look without changing anything; the update below is reached only when the caller has no
    // map yet.
    const bool known = context.state.view<Unused>("actions", "", [&](const Json& document, Unused&) {
        return document.is_object() && document.contains(*caller.userId) && document[*caller.userId].is_object();
    });
    if (!known) {
        context.state.update("actions", [&](Json& document) { records::userRecords(document, *caller.userId); });
    }
    // The order is worked out once per change of the actions, not once per page.
    struct ListOrder {
        // Tells an order not yet worked out from one that is rightly empty, as for a user without
        // actions.
        bool made = false;
        // Pointers into the document that view hands over, so an order may be reused only for that
        // same state of the document.
        std::vector<const Json*> actions;
    };
    // The name includes the user id, so each user has an order of their own.
    Json data = context.state.view<ListOrder>("actions", "list order of " + *caller.userId,
                                              [&](const Json& document, ListOrder& order) {
                                                  if (!order.made) {
                                                      order.actions = newestActionsFirst(document, *caller.userId);
                                                      order.made = true;
                                                  }
                                                  Json result = records::page(order.actions, page, size);
                                                  // Commitments are attached to the items of this page
                                                  // only, not to the whole list.
                                                  for (Json& item : result["items"]) {
                                                      item = listedAction(item, index);
                                                  }
                                                  return result;
                                              });
    return records::listAnswer(context, std::move(data));
}

// Reads both documents without creating anything for the user.
Answer actionDetail(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string actionId = request.param("actionId");
    const Json actions = context.state.read("actions");
    // Only the caller's own map is searched, so another user's action answers the same 404 as one
    // that does not exist.
    if (!actions.is_object() || !actions.contains(*caller.userId) || !actions[*caller.userId].contains(actionId)) {
        return records::refused(404, "行为不存在", "ACTION_NOT_FOUND");
    }
    const Json commitments = context.state.read("commitments");
    // Without commitments this is null, which gives an empty index: the action is answered with a
    // count of 0 and an empty array.
    const Json userCommitments =
        commitments.is_object() && commitments.contains(*caller.userId) ? commitments[*caller.userId] : Json();
    return envelopeAnswer(listedAction(actions[*caller.userId][actionId], commitmentsByAction(userCommitments)));
}

// The stored form of the plugin content: an object, also when sent as JSON text.
Json storedPluginContent(const Json& value) {
    if (value.is_string()) {
        // Parsed with exceptions off: broken text gives a discarded value instead of throwing. The
        // text {"a":1} is stored as that object, while [1] or broken text is stored as null.
        Json decoded = Json::parse(value.get<std::string>(), nullptr, false);
        return !decoded.is_discarded() && decoded.is_object() ? decoded : Json();
    }
    return value.is_object() ? value : Json();
}

// Replaces rather than merges: a member the body leaves out becomes null, or an empty array for
// the lists below. An update with only an id and a title therefore clears the description and
// goalIds.
void applyActionFields(Json& action, const Json& body) {
    for (const char* field : kActionFields) {
        action[field] = body.value(field, Json());
    }
    // These are always stored as arrays, also when the body sent null or another type.
    for (const char* list : {"seedIds", "customSeedIds", "goalIds", "imageNames"}) {
        if (!action[list].is_array()) {
            action[list] = Json::array();
        }
    }
}

Answer createAction(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::optional<Json> body = records::objectBody(request);
    // Checked before the id is looked at, so a repeated create needs a title as well.
    if (!body || !(*body)["title"].is_string() || (*body)["title"].get<std::string>().empty()) {
        return records::refused(400, "请填写行为内容", "ACTION_INVALID");
    }
    return context.state.update("actions", [&](Json& document) {
        Json& mine = records::userRecords(document, *caller.userId);
        // The client's id is what makes a create repeatable. Without one each call gets a random
        // id and so stores a new action.
        std::string actionId = records::textOf(body->value("actionId", Json()));
        if (actionId.empty()) {
            actionId = randomUuid();
        }
        // For an id already stored the new body is ignored, even if its fields differ; changes go
        // through updateAction.
        if (!mine.contains(actionId)) {
            const Json createdAt = body->value("createdAt", Json());
            // The client's time is kept, so an action sent late still takes its place in the list
            // by when it was created. Only "syncedAt" is always the service's clock.
            const std::int64_t time = createdAt.is_number() ? createdAt.get<std::int64_t>() : nowMs();
            Json action{{"actionId", actionId}, {"userId", *caller.userId}};
            applyActionFields(action, *body);
            action["pluginContent"] = storedPluginContent(body->value("pluginContent", Json()));
            action["timestamp"] = time;
            action["createdAt"] = time;
            action["syncedAt"] = nowMs();
            mine[actionId] = std::move(action);
        }
        // The time is read from the stored action, so a repeated create answers the first one's
        // time and not that of its own body.
        return envelopeAnswer(Json{{"actionId", actionId}, {"timestamp", mine[actionId]["timestamp"]}});
    });
}

// Changes an existing action only; an unknown id is answered with 404 and no action is made.
// Unlike createAction it does not insist on a title.
Answer updateAction(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::optional<Json> body = records::objectBody(request);
    if (!body) {
        return records::refused(400, "请求格式错误", "ACTION_INVALID");
    }
    return context.state.update("actions", [&](Json& document) {
        Json& mine = records::userRecords(document, *caller.userId);
        const std::string actionId = records::textOf(body->value("actionId", Json()));
        // Needed before mine[actionId] below, which would otherwise insert an empty action.
        if (!mine.contains(actionId)) {
            return records::refused(404, "行为不存在", "ACTION_NOT_FOUND");
        }
        Json& action = mine[actionId];
        applyActionFields(action, *body);
        // Content is replaced only together with a named plugin. When the body names none, the
        // stored content stays, though applyActionFields has set pluginName to null; a plugin
        // named without content stores null.
        if (body->contains("pluginName") && !(*body)["pluginName"].is_null()) {
            action["pluginContent"] = storedPluginContent(body->value("pluginContent", Json()));
        }
        // "timestamp" and "createdAt" are left alone, so an edited action keeps its place in the
        // list.
        action["syncedAt"] = nowMs();
        return envelopeAnswer(nullptr);
    });
}

// Removes the action first and then, in the other document, the commitments that name it. A 404
// returns in between, so a failed delete touches no commitments.
Answer deleteAction(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::optional<Json> body = records::objectBody(request);
    // An unusable body gives an empty id. createAction never stores one, so the request ends in
    // the 404 below.
    const std::string actionId = body ? records::textOf(body->value("actionId", Json())) : std::string();
    const bool removed = context.state.update(
        "actions", [&](Json& document) { return records::userRecords(document, *caller.userId).erase(actionId) > 0; });
    if (!removed) {
        return records::refused(404, "行为不存在", "ACTION_NOT_FOUND");
    }
    context.state.update("commitments", [&](Json& document) {
        Json& mine = records::userRecords(document, *caller.userId);
        for (auto it = mine.begin(); it != mine.end();) {
            // erase returns the next element, which replaces the step forward; advancing an erased
            // iterator would be invalid. With c1 and c3 on action a1 and c2 on a2, deleting a1
            // leaves c2.
            it = records::textOf(it->value("actionId", Json())) == actionId ? mine.erase(it) : std::next(it);
        }
    });
    return envelopeAnswer(nullptr);
}

// Constructing this object registers the handlers, so nothing in this code calls them directly.
const EndpointRegistration actionEndpoints{
    {"GET", "/api/actions/all", listActions},      {"GET", "/api/actions/detail", actionDetail},
    {"POST", "/api/actions/create", createAction}, {"POST", "/api/actions/update", updateAction},
    {"POST", "/api/actions/delete", deleteAction},
};

}  // namespace
}  // namespace verdane::test_service
