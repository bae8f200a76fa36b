// The practice calendar of a user: the stored calendar (an empty one, switched
// off and at version 0, until the user saves one; 404 only when the state says
// "calendar": null, a service without the calendar), its slots in a time range (made from its definition, see
// practice_calendar_schedule.h), missed occurrences in pages, the preview of a
// definition, and the calendar writes (definition, new calendar plan,
// cancelled calendar plan), each versioned and repeated safely under one
// "Idempotency-Key".
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "practice_calendar_schedule.h"
#include "practice_state.h"
#include "verdane_records.h"

namespace verdane::test_service {
namespace {

using practice::Json;

// Empty text, text that doesn't start with a number and a value beyond 64 bits all give nullopt;
// each caller then puts in its own default.
std::optional<std::int64_t> calendarBound(const ServiceRequest& request, const char* name) {
    try {
        return std::stoll(request.param(name));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Replaces the whole stored calendar. userCalendar hands out a copy, so a handler's changes are
// lost unless they end here.
void storeCalendar(ServiceContext& context, const std::string& userId, const Json& calendar) {
    context.state.update("practice", [&](Json& document) { practice::userPractice(document, userId)["calendar"] = calendar; });
}

Answer noCalendar() { return practice::practiceRefusal(404, "练习日历尚未开通", "PRACTICE_CALENDAR_NOT_FOUND"); }

Answer readCalendar(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    std::optional<Json> calendar = practice::userCalendar(context, *caller.userId);
    if (!calendar) {
        return noCalendar();
    }
    const std::optional<std::int64_t> startAt = calendarBound(request, "startAt");
    const std::optional<std::int64_t> endAt = calendarBound(request, "endAt");
    const bool defined = calendar->contains("definition") && (*calendar)["definition"].is_object();
    // With neither a range nor a definition, the stored `schedule` goes out as it is. A defined
    // calendar defaults to one day back and seven ahead: now = 1,000,000,000 gives 913,600,000 up
    // to 1,604,800,000. An undefined one leaves the missing end open, which works because it
    // filters a stored list and generates nothing.
    if (startAt || endAt || defined) {
        const std::int64_t now = practice::calendarNow(context);
        (*calendar)["schedule"] = practice::calendarSchedule(context, *caller.userId, *calendar,
                                                   startAt.value_or(defined ? now - 86'400'000 : INT64_MIN),
                                                   endAt.value_or(defined ? now + 7 * 86'400'000LL : INT64_MAX));
    }
    return practice::practiceAnswer(*calendar);
}

// The missed slots, latest first, in pages of the asked size with `last`.
Answer missedCalendar(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    Json document = context.state.read("practice");
    const Json& mine = practice::userPractice(document, *caller.userId);
    std::vector<Json> missed;
    // A `missed` list kept in the state takes precedence and is paged in its stored order;
    // otherwise the list is computed. If the calendar isn't available, the user gets an empty page
    // here, not the 404 of the other handlers.
    if (mine.contains("missed") && mine["missed"].is_array()) {
        missed.assign(mine["missed"].begin(), mine["missed"].end());
    } else if (std::optional<Json> calendar = practice::userCalendar(context, *caller.userId)) {
        const std::int64_t now = practice::calendarNow(context);
        // INT64_MIN just means "from the beginning": with a definition, calendarSlots starts at
        // the day of `definedAt` whatever the lower bound. A slot that began before now but hasn't
        // closed is still OPEN and is not taken.
        for (const Json& slot : practice::calendarSchedule(context, *caller.userId, *calendar, INT64_MIN, now)) {
            if (slot.value("status", "") == "MISSED") {
                // Generated slots come in ascending time, so putting each at the front yields the
                // latest first.
                missed.insert(missed.begin(), slot);
            }
        }
    }
    Json page = practice::pageOf(missed, request);
    // Page numbers count from 0: page 1 of 3 gives 2 >= 3, false, and page 2 is the last. With no
    // pages at all, 1 >= 0 marks the empty page as last.
    page["last"] = page["number"].get<std::int64_t>() + 1 >= page["totalPages"].get<std::int64_t>();
    return practice::practiceAnswer(std::move(page));
}

// The slots a definition would give in the asked range; nothing is stored.
Answer previewCalendar(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    std::optional<Json> calendar = practice::userCalendar(context, *caller.userId);
    if (!calendar) {
        return noCalendar();
    }
    // The body is the definition itself, whereas saveCalendar expects it under a `definition` key.
    const std::optional<Json> definition = records::objectBody(request);
    const Json plans = calendar->value("plans", Json::array());
    if (!definition) {
        return practice::practiceRefusal(400, "日历定义格式不正确", "PRACTICE_CALENDAR_INVALID");
    }
    if (std::optional<std::string> refusal = practice::calendarDefinitionRefusal(*definition, plans)) {
        return practice::practiceRefusal(400, *refusal, "PRACTICE_CALENDAR_INVALID");
    }
    const std::int64_t now = practice::calendarNow(context);
    const std::int64_t startAt = calendarBound(request, "startAt").value_or(now);
    const std::int64_t endAt = calendarBound(request, "endAt").value_or(now + 7 * 86'400'000LL);
    // With empty entries no slot can come out COMPLETED. `startAt` also stands in for `definedAt`,
    // so each plan begins with its first item on the day of `startAt`; times earlier that day use
    // up items although they fall outside the range. A saved calendar deals on from its own
    // `definedAt` and may show other items for the same times.
    return practice::practiceAnswer(
        practice::calendarSlots(*definition, plans, Json::object(), startAt, startAt, endAt, now));
}

Answer saveCalendar(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string userId = *caller.userId;
    // The read, the checks and the write all sit inside the callback, so whatever idempotent
    // decides for a repeated key applies to them together.
    return practice::idempotent(request, context, userId, [&]() -> Answer {
        std::optional<Json> calendar = practice::userCalendar(context, userId);
        if (!calendar) {
            return noCalendar();
        }
        const std::optional<Json> body = records::objectBody(request);
        if (!body || !body->contains("definition") || !(*body)["definition"].is_object()) {
            return practice::practiceRefusal(400, "日历定义格式不正确", "PRACTICE_CALENDAR_INVALID");
        }
        // The version is compared before the definition is examined, so an outdated client learns
        // of the conflict first. A first save is compared with 0, the version of the empty
        // calendar.
        if (std::optional<Answer> stale = practice::staleVersion(request, calendar->value("version", Json(0)))) {
            return *stale;
        }
        // Checks against the plans already in the calendar: a plan has to be added through
        // addCalendarPlan before a definition can name it.
        if (std::optional<std::string> refusal =
                practice::calendarDefinitionRefusal((*body)["definition"], calendar->value("plans", Json::array()))) {
            return practice::practiceRefusal(400, *refusal, "PRACTICE_CALENDAR_INVALID");
        }
        (*calendar)["definition"] = (*body)["definition"];
        (*calendar)["enabled"] = true;
        if (!calendar->contains("definedAt")) {
            // Slots are dealt from the first save on, so later edits keep the earlier missed ones.
            (*calendar)["definedAt"] = practice::calendarNow(context);
        }
        (*calendar)["version"] = calendar->value("version", std::int64_t(0)) + 1;
        // Stored before `schedule` is filled in, so the computed slots go to the client but not
        // into the state, where they would go out of date as time passes and entries are recorded.
        storeCalendar(context, userId, *calendar);
        (*calendar)["schedule"] = practice::calendarSchedule(context, userId, *calendar, practice::calendarNow(context) - 86'400'000,
                                                   practice::calendarNow(context) + 7 * 86'400'000LL);
        return practice::practiceAnswer(*calendar);
    });
}

// The names of a configuration version's items, by itemVersionId.
Json versionItemNames(ServiceContext& context, const std::string& userId, const Json& versionId) {
    // Stays empty for a plan without a configuration version and for a version the user doesn't
    // have; calendarSlots then shows a custom item's id as its name.
    Json names = Json::object();
    if (!versionId.is_string()) {
        return names;
    }
    Json document = context.state.read("practice");
    const Json& versions = practice::userMap(document, userId, "versions");
    if (versions.contains(versionId.get<std::string>())) {
        for (const Json& item : versions[versionId.get<std::string>()].value("items", Json::array())) {
            names[item.value("itemVersionId", "")] = item.value("name", "");
        }
    }
    return names;
}

Answer addCalendarPlan(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string userId = *caller.userId;
    return practice::idempotent(request, context, userId, [&]() -> Answer {
        std::optional<Json> calendar = practice::userCalendar(context, userId);
        if (!calendar) {
            return noCalendar();
        }
        const std::optional<Json> body = records::objectBody(request);
        if (!body || !body->contains("name") || !(*body)["name"].is_string()) {
            return practice::practiceRefusal(400, "请填写计划名称", "PRACTICE_PLAN_INVALID");
        }
        // A version id makes the plan CUSTOM, and calendarSlots then takes `itemOrder` as item
        // version ids. Without one the plan is STANDARD and its items are read as seed numbers.
        const Json versionId = body->value("configurationVersionId", Json());
        // The item names are copied into the plan now, so slots show them without looking up the
        // version again. The plan gets slots once a saved definition has a time that names it.
        Json plan{{"planId", randomUuid()},
                  {"name", (*body)["name"]},
                  {"type", versionId.is_string() ? "CUSTOM" : "STANDARD"},
                  {"status", "ACTIVE"},
                  {"calendarManaged", true},
                  {"version", 1},
                  {"configurationVersionId", body->value("configurationVersionId", Json())},
                  {"itemOrder", body->value("itemOrder", Json::array())},
                  {"itemNames", versionItemNames(context, userId, versionId)},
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
        std::optional<Json> calendar = practice::userCalendar(context, userId);
        if (!calendar) {
            return noCalendar();
        }
        if (calendar->contains("plans") && (*calendar)["plans"].is_array()) {
            for (Json& plan : (*calendar)["plans"]) {
                if (plan.value("planId", "") != planId) {
                    continue;
                }
                // This compares the version of the plan, not that of the calendar as in
                // saveCalendar.
                if (std::optional<Answer> stale = practice::staleVersion(request, plan["version"])) {
                    return *stale;
                }
                // The plan stays in the list. calendarSlots deals items to ACTIVE plans only, so
                // times that name this one remain as slots without an occurrence, and a new
                // definition that lists it is refused.
                plan["status"] = "CANCELED";
                plan["canceledAt"] = nowMs();
                plan["version"] = plan["version"].get<std::int64_t>() + 1;
                (*calendar)["version"] = calendar->value("version", std::int64_t(0)) + 1;
                // Both versions have gone up by now, the plan's and the calendar's, because the
                // calendar's content changed as well.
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
    {"POST", "/api/practice/calendar/preview", previewCalendar},
    {"POST", "/api/practice/calendar/plans", addCalendarPlan},
    {"POST", "/api/practice/calendar/plans/([^/]+)/cancel", cancelCalendarPlan},
};

}  // namespace
}  // namespace verdane::test_service
