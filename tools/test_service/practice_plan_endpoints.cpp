// The practice plans of a user: pages in stored order, one plan, its schedule
// in a time range, the execution status, and the versioned plan writes
// (activate, cancel, name and times, continuation), each checked against
// "If-Match" and answered with the plan as it now stands.
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "practice_state.h"
#include "verdane_records.h"

namespace verdane::test_service {
namespace {

using practice::Json;

// stoll reads a leading number and ignores what follows, so "12abc" gives 12. Text without a
// number and a value beyond the 64-bit range both throw and give the fallback.
std::int64_t practiceParam(const ServiceRequest& request, const char* name, std::int64_t fallback) {
    try {
        return std::stoll(request.param(name));
    } catch (const std::exception&) {
        return fallback;
    }
}

Answer listPlans(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    // The page is built inside the update because `plans` holds pointers into `document`; pageOf
    // copies the chosen plans, so the result outlives them.
    Json page = context.state.update("practice", [&](Json& document) {
        std::vector<const Json*> plans;
        for (const auto& [id, plan] : practice::userMap(document, *caller.userId, "plans").items()) {
            plans.push_back(&plan);
        }
        return practice::pageOf(plans, request);
    });
    return practice::practiceAnswer(std::move(page));
}

Answer executionStatus(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    // This is a local copy: userMap may add missing maps to it, and they are not written back.
    Json document = context.state.read("practice");
    Json active = Json::array();
    for (const auto& [id, plan] : practice::userMap(document, *caller.userId, "plans").items()) {
        if (plan.value("status", "") == "ACTIVE") {
            active.push_back(id);
        }
    }
    // activePlanId is null when no plan is active, otherwise the first in stored order. With p1
    // and p3 active it is p1, activePlanIds lists both and hasConflict is true.
    return practice::practiceAnswer(Json{{"activePlanId", active.empty() ? Json() : active.front()},
                                         {"activePlanIds", active},
                                         {"hasConflict", active.size() > 1}});
}

Answer onePlan(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string planId = practice::decodedSegment(request.captures.at(0));
    Json document = context.state.read("practice");
    const Json& plans = practice::userMap(document, *caller.userId, "plans");
    if (!plans.contains(planId)) {
        return practice::practiceRefusal(404, "计划不存在", "PRACTICE_PLAN_NOT_FOUND");
    }
    return practice::practiceAnswer(plans[planId]);
}

// Filters the user's occurrences by plan and by a range that includes startAt and excludes endAt:
// with 1000 and 2000, one at 1000 is listed and one at 2000 is not. The result keeps stored order,
// and an unknown plan id gives an empty list, not a 404.
Answer planSchedule(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string planId = practice::decodedSegment(request.captures.at(0));
    const std::int64_t startAt = practiceParam(request, "startAt", 0);
    const std::int64_t endAt = practiceParam(request, "endAt", INT64_MAX);
    Json document = context.state.read("practice");
    Json occurrences = Json::array();
    for (const auto& [id, occurrence] : practice::userMap(document, *caller.userId, "occurrences").items()) {
        // An absent scheduledAt becomes null, and the integer test then leaves the occurrence out
        // before get is reached.
        const Json at = occurrence.value("scheduledAt", Json());
        if (occurrence.value("planId", "") == planId && at.is_number_integer() && at.get<std::int64_t>() >= startAt &&
            at.get<std::int64_t>() < endAt) {
            occurrences.push_back(occurrence);
        }
    }
    return practice::practiceAnswer(std::move(occurrences));
}

// Changes one plan under its version; `change` edits it (and may refuse with an answer).
Answer writePlan(const ServiceRequest& request, ServiceContext& context,
                 const std::function<std::optional<Answer>(Json& plan, const Json& body)>& change) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string planId = practice::decodedSegment(request.captures.at(0));
    // An empty object stands in for a missing body, so activate and cancel need none, while the
    // writes that require a field refuse with their own 400.
    const Json body = records::objectBody(request).value_or(Json::object());
    return context.state.update("practice", [&](Json& document) {
        Json& plans = practice::userMap(document, *caller.userId, "plans");
        if (!plans.contains(planId)) {
            return practice::practiceRefusal(404, "计划不存在", "PRACTICE_PLAN_NOT_FOUND");
        }
        Json& plan = plans[planId];
        if (std::optional<Answer> stale = practice::staleVersion(request, plan["version"])) {
            return *stale;
        }
        // A refusal skips the version step below, so the client's If-Match value stays valid. As
        // nothing here undoes edits, `change` has to refuse before its first one.
        if (std::optional<Answer> refusal = change(plan, body)) {
            return *refusal;
        }
        plan["version"] = plan["version"].get<std::int64_t>() + 1;
        return practice::practiceAnswer(plan);
    });
}

// Refuses while a plan of the user is ACTIVE, the requested one included, before writePlan looks
// at the id or version. With p1 active, activating an unknown id answers 409, not 404. An
// unidentified caller skips this check and is refused by writePlan.
Answer activatePlan(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (caller.userId) {
        Json document = context.state.read("practice");
        Json active = Json::array();
        for (const auto& [id, plan] : practice::userMap(document, *caller.userId, "plans").items()) {
            if (plan.value("status", "") == "ACTIVE") {
                active.push_back(id);
            }
        }
        if (!active.empty()) {
            Answer refusal = practice::practiceRefusal(409, "请完成或取消执行中的计划后再开始另一项计划",
                                                       "PRACTICE_ACTIVE_PLAN_EXISTS");
            return refusal;
        }
    }
    return writePlan(request, context, [](Json& plan, const Json&) -> std::optional<Answer> {
        plan["status"] = "ACTIVE";
        plan["startedAt"] = nowMs();
        return std::nullopt;
    });
}

// The previous status is not looked at. Taking the plan out of ACTIVE is what lets activatePlan
// accept another; startedAt is kept.
Answer cancelPlan(const ServiceRequest& request, ServiceContext& context) {
    return writePlan(request, context, [](Json& plan, const Json&) -> std::optional<Answer> {
        plan["status"] = "CANCELED";
        plan["canceledAt"] = nowMs();
        return std::nullopt;
    });
}

Answer updatePlan(const ServiceRequest& request, ServiceContext& context) {
    return writePlan(request, context, [](Json& plan, const Json& body) -> std::optional<Answer> {
        // The name is required even when just the slots change, and it is tested before the first
        // edit, so a refused request leaves the plan's name and slots as they were.
        if (!body.contains("name") || !body["name"].is_string()) {
            return practice::practiceRefusal(400, "请填写计划名称", "PRACTICE_PLAN_INVALID");
        }
        plan["name"] = body["name"];
        // Slots that are sent replace the stored list as a whole; without the key the old list
        // stays. A slot that brings a slotId keeps it, and the others get a new one.
        if (body.contains("slots")) {
            Json slots = body["slots"];
            for (Json& slot : slots) {
                if (!slot.contains("slotId")) {
                    slot["slotId"] = randomUuid();
                }
            }
            plan["slots"] = std::move(slots);
        }
        return std::nullopt;
    });
}

Answer updateContinuation(const ServiceRequest& request, ServiceContext& context) {
    return writePlan(request, context, [](Json& plan, const Json& body) -> std::optional<Answer> {
        // The value must be a JSON boolean; the text "true" or the number 1 is refused.
        if (!body.contains("autoContinue") || !body["autoContinue"].is_boolean()) {
            return practice::practiceRefusal(400, "缺少续期设置", "PRACTICE_PLAN_INVALID");
        }
        plan["autoContinue"] = body["autoContinue"];
        return std::nullopt;
    });
}

// The path ending in execution-status also fits the one-segment pattern of onePlan, and its route
// is listed ahead of that one. The group ([^/]+) cannot span a slash, so it never takes in
// "p1/schedule" as a plan id.
const EndpointRegistration practicePlanEndpoints{
    {"GET", "/api/practice/plans", listPlans},
    {"GET", "/api/practice/plans/execution-status", executionStatus},
    {"GET", "/api/practice/plans/([^/]+)/schedule", planSchedule},
    {"GET", "/api/practice/plans/([^/]+)", onePlan},
    {"POST", "/api/practice/plans/([^/]+)/activate", activatePlan},
    {"POST", "/api/practice/plans/([^/]+)/cancel", cancelPlan},
    {"PUT", "/api/practice/plans/([^/]+)/continuation", updateContinuation},
    {"PUT", "/api/practice/plans/([^/]+)", updatePlan},
};

}  // namespace
}  // namespace verdane::test_service
