// The practice calendar of a user: the stored calendar (404 without one), its
// slots in a time range, missed occurrences in pages, and the calendar writes
// (definition, new calendar plan, cancelled calendar plan), each versioned and
// repeated safely under one "Idempotency-Key".
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "practice_state.h"
#include "verdane_records.h"

namespace verdane::test_service {
namespace {

using practice::Json;

std::optional<std::int64_t> calendarBound(const ServiceRequest& request, const char* name) {
    try {
        return std::stoll(request.param(name));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Json> storedCalendar(ServiceContext& context, const std::string& userId) {
    Json document = context.state.read("practice");
    const Json& mine = practice::userPractice(document, userId);
    if (!mine.contains("calendar") || !mine["calendar"].is_object()) {
        return std::nullopt;
    }
    return mine["calendar"];
}

void storeCalendar(ServiceContext& context, const std::string& userId, const Json& calendar) {
    context.state.update("practice", [&](Json& document) { practice::userPractice(document, userId)["calendar"] = calendar; });
}

Answer noCalendar() { return practice::practiceRefusal(404, "练习日历尚未开通", "PRACTICE_CALENDAR_NOT_FOUND"); }

Answer readCalendar(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    std::optional<Json> calendar = storedCalendar(context, *caller.userId);
    if (!calendar) {
        return noCalendar();
    }
    const std::optional<std::int64_t> startAt = calendarBound(request, "startAt");
    const std::optional<std::int64_t> endAt = calendarBound(request, "endAt");
    if ((startAt || endAt) && calendar->contains("schedule") && (*calendar)["schedule"].is_array()) {
        Json inRange = Json::array();
        for (const Json& slot : (*calendar)["schedule"]) {
            const std::int64_t at = slot.value("scheduledAt", std::int64_t(0));
            if ((!startAt || at >= *startAt) && (!endAt || at < *endAt)) {
                inRange.push_back(slot);
            }
        }
        (*calendar)["schedule"] = std::move(inRange);
    }
    return practice::practiceAnswer(*calendar);
}

Answer missedCalendar(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    Json document = context.state.read("practice");
    const Json& mine = practice::userPractice(document, *caller.userId);
    std::vector<Json> missed;
    if (mine.contains("missed") && mine["missed"].is_array()) {
        missed.assign(mine["missed"].begin(), mine["missed"].end());
    }
    return practice::practiceAnswer(practice::pageOf(missed, request));
}

Answer saveCalendar(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string userId = *caller.userId;
    return practice::idempotent(request, context, userId, [&]() -> Answer {
        std::optional<Json> calendar = storedCalendar(context, userId);
        if (!calendar) {
            return noCalendar();
        }
        const std::optional<Json> body = records::objectBody(request);
        if (!body || !body->contains("definition") || !(*body)["definition"].is_object()) {
            return practice::practiceRefusal(400, "日历定义格式不正确", "PRACTICE_CALENDAR_INVALID");
        }
        if (std::optional<Answer> stale = practice::staleVersion(request, calendar->value("version", Json(0)))) {
            return *stale;
        }
        (*calendar)["definition"] = (*body)["definition"];
        (*calendar)["version"] = calendar->value("version", std::int64_t(0)) + 1;
        storeCalendar(context, userId, *calendar);
        return practice::practiceAnswer(*calendar);
    });
}

Answer addCalendarPlan(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string userId = *caller.userId;
    return practice::idempotent(request, context, userId, [&]() -> Answer {
        std::optional<Json> calendar = storedCalendar(context, userId);
        if (!calendar) {
            return noCalendar();
        }
        const std::optional<Json> body = records::objectBody(request);
        if (!body || !body->contains("name") || !(*body)["name"].is_string()) {
            return practice::practiceRefusal(400, "请填写计划名称", "PRACTICE_PLAN_INVALID");
        }
        Json plan{{"planId", randomUuid()},
                  {"name", (*body)["name"]},
                  {"type", "CUSTOM"},
                  {"status", "ACTIVE"},
                  {"calendarManaged", true},
                  {"version", 1},
                  {"configurationVersionId", body->value("configurationVersionId", Json())},
                  {"itemOrder", body->value("itemOrder", Json::array())},
                  {"createdAt", nowMs()},
                  {"steps", Json::array()}};
        if (!calendar->contains("plans") || !(*calendar)["plans"].is_array()) {
            (*calendar)["plans"] = Json::array();
        }
        (*calendar)["plans"].push_back(plan);
        storeCalendar(context, userId, *calendar);
        return practice::practiceAnswer(plan);
    });
}

Answer cancelCalendarPlan(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string userId = *caller.userId;
    const std::string planId = practice::decodedSegment(request.captures.at(0));
    return practice::idempotent(request, context, userId, [&]() -> Answer {
        std::optional<Json> calendar = storedCalendar(context, userId);
        if (!calendar) {
            return noCalendar();
        }
        if (calendar->contains("plans") && (*calendar)["plans"].is_array()) {
            for (Json& plan : (*calendar)["plans"]) {
                if (plan.value("planId", "") != planId) {
                    continue;
                }
                if (std::optional<Answer> stale = practice::staleVersion(request, plan["version"])) {
                    return *stale;
                }
                plan["status"] = "CANCELED";
                plan["canceledAt"] = nowMs();
                plan["version"] = plan["version"].get<std::int64_t>() + 1;
                (*calendar)["version"] = calendar->value("version", std::int64_t(0)) + 1;
                storeCalendar(context, userId, *calendar);
                return practice::practiceAnswer(*calendar);
            }
        }
        return practice::practiceRefusal(404, "计划不存在", "PRACTICE_PLAN_NOT_FOUND");
    });
}

const EndpointRegistration practiceCalendarEndpoints{
    {"GET", "/api/practice/calendar", readCalendar},
    {"PUT", "/api/practice/calendar", saveCalendar},
    {"GET", "/api/practice/calendar/missed", missedCalendar},
    {"POST", "/api/practice/calendar/plans", addCalendarPlan},
    {"POST", "/api/practice/calendar/plans/([^/]+)/cancel", cancelCalendarPlan},
};

}  // namespace
}  // namespace verdane::test_service
