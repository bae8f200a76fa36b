/*
 * Reads a practice calendar and its slots straight from shared, immutable JSON, and checks
 * calendar definitions. Construction tests only that the value is an object; a missing or mistyped
 * key shows up in the method that reads it. A calendar hands out slots that point into its own
 * object, while plans and the definition are copied out. The slot's state questions build on each
 * other, with completion taking precedence over the stored status. Validation is a separate
 * function over raw JSON: reading a definition from a calendar does not run it.
 */
#include "features/practice/domain/practice_calendar.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/patterns/anchored_expression.h"
#include "features/practice/domain/practice_json_fields.h"

#include <QRegularExpression>

#include <map>
#include <set>

namespace verdane {

using namespace practice_json;

namespace {

// The object is const behind a shared pointer, so copies of a view share it without copying the
// JSON and none of them can change it for the others.
std::shared_ptr<const Json> keptCalendarObject(Json json) {
    if (!json.is_object()) {
        throw TypeError(QStringLiteral("A practice calendar view needs a JSON object"));
    }
    return std::make_shared<const Json>(std::move(json));
}

}  // namespace

CalendarSlot::CalendarSlot(Json json) : json_(keptCalendarObject(std::move(json))) {}

QString CalendarSlot::id() const { return requiredText(*json_, "slotId"); }
std::optional<QString> CalendarSlot::planId() const { return optionalText(*json_, "planId"); }
std::optional<QString> CalendarSlot::taskId() const { return optionalText(*json_, "occurrenceId"); }
std::optional<QString> CalendarSlot::allocationId() const { return optionalText(*json_, "allocationId"); }
QString CalendarSlot::status() const { return requiredText(*json_, "status"); }
qint64 CalendarSlot::opensAt() const { return requiredInteger(*json_, "opensAt"); }
qint64 CalendarSlot::closesAt() const { return requiredInteger(*json_, "closesAt"); }
std::optional<QString> CalendarSlot::entryId() const { return optionalText(*json_, "completedEntryId"); }
std::optional<qint64> CalendarSlot::seedId() const { return optionalInteger(*json_, "seedId"); }
std::optional<QString> CalendarSlot::itemVersionId() const { return optionalText(*json_, "itemVersionId"); }
std::optional<QString> CalendarSlot::itemName() const {
    const auto name = json_->find("itemName");
    return name != json_->end() && name->is_string() ? std::optional(json::toQt(name->get<std::string>())) : std::nullopt;
}

// Either sign is enough: a slot with a completed entry counts as completed even while its status
// still says something else.
bool CalendarSlot::completed() const { return entryId().has_value() || status() == QLatin1String("COMPLETED"); }

// Both ids are needed, and a slot that was shifted or canceled no longer counts as assigned even
// if it still carries them.
bool CalendarSlot::assigned() const {
    const QString current = status();
    return taskId().has_value() && allocationId().has_value() && current != QLatin1String("SHIFTED") &&
           current != QLatin1String("CANCELED");
}

bool CalendarSlot::hasLearning() const {
    const std::optional<QString> item = itemVersionId();
    return seedId().has_value() || (item && !item->isEmpty());
}

// Works on a copy, so the slot's own JSON keeps its original status. The allocation id is written
// as null when there is none. Completion is tested first: "SHIFTED" with a completed entry becomes
// "COMPLETED", while "OPEN" and "MISSED" without one both become "PENDING".
PracticeOccurrence CalendarSlot::occurrence() const {
    Json copy = *json_;
    const std::optional<QString> allocation = allocationId();
    copy["calendarAllocationId"] = allocation ? Json(json::toStd(*allocation)) : Json();
    const QString current = status();
    const char* shown = "PENDING";
    if (completed()) {
        shown = "COMPLETED";
    } else if (current == QLatin1String("SHIFTED")) {
        shown = "SHIFTED";
    } else if (current == QLatin1String("CANCELED")) {
        shown = "CANCELED";
    }
    copy["status"] = shown;
    return PracticeOccurrence(std::move(copy));
}

// The closing time is not tested here, so an assigned slot can still be recorded after its window;
// only the opening time, itself included, sets a limit.
bool CalendarSlot::canRecord(qint64 now) const {
    return assigned() && !completed() && status() != QLatin1String("CANCELED") && now >= opensAt();
}

// The clock decides as well as the status: an uncompleted slot still marked "OPEN" is missed from
// the instant closesAt is reached.
bool CalendarSlot::missed(qint64 now) const {
    if (completed()) {
        return false;
    }
    const QString current = status();
    return current == QLatin1String("MISSED") || current == QLatin1String("SHIFTED") || now >= closesAt();
}

PracticeCalendar::PracticeCalendar(Json json) : json_(keptCalendarObject(std::move(json))) {}

bool PracticeCalendar::enabled() const {
    const auto found = json_->find("enabled");
    return found != json_->end() && found->is_boolean() && found->get<bool>();
}

// The default is the reverse of enabled(): only an explicit false makes the calendar unavailable,
// while a missing or non-boolean value leaves it available.
bool PracticeCalendar::available() const {
    const auto found = json_->find("available");
    return !(found != json_->end() && found->is_boolean() && !found->get<bool>());
}

qint64 PracticeCalendar::version() const { return optionalInteger(*json_, "version").value_or(0); }

std::optional<Json> PracticeCalendar::definition() const {
    const Json* value = present(*json_, "definition");
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    return *value;
}

std::vector<CalendarSlot> PracticeCalendar::slots() const {
    // Views into the calendar's own object: a schedule of thousands of slots is not copied.
    const Json& schedule = objectListUnder(*json_, "schedule");
    std::vector<CalendarSlot> slots;
    slots.reserve(schedule.size());
    for (const Json& element : schedule) {
        // This pointer shares ownership of the whole calendar object but points at one element, so
        // a slot stays valid after the calendar is gone. The element must therefore live inside
        // json_; a pointer into a temporary copy would dangle.
        slots.push_back(CalendarSlot(std::shared_ptr<const Json>(json_, &element)));
    }
    return slots;
}

std::vector<PracticePlan> PracticeCalendar::plans() const {
    std::vector<PracticePlan> plans;
    // The list is a fresh copy, so its elements can be moved from without touching the shared
    // object.
    for (Json& element : objectsUnder(*json_, "plans")) {
        plans.emplace_back(std::move(element));
    }
    return plans;
}

std::vector<PracticePlan> PracticeCalendar::activePlans() const {
    std::vector<PracticePlan> active;
    for (PracticePlan& plan : plans()) {
        if (plan.active()) {
            active.push_back(std::move(plan));
        }
    }
    return active;
}

QStringList PracticeCalendar::legacyActivePlanIds() const { return textsUnder(*json_, "legacyActivePlanIds"); }

namespace {

// A fraction is refused even when its value is whole, so 5.0 does not pass for 5.
bool calendarIntegerIn(const Json* value, qint64 low, qint64 high) {
    if (value == nullptr || !value->is_number_integer()) {
        return false;
    }
    const qint64 number = value->get<qint64>();
    return number >= low && number <= high;
}

bool calendarEntryId(const Json* value) {
    static const QRegularExpression pattern = anchoredExpression(QStringLiteral("[A-Za-z0-9_-]{1,64}"));
    return value != nullptr && value->is_string() &&
           pattern.match(json::toQt(value->get<std::string>())).hasMatch();
}

// A plan id as a set member: a missing or null value is the empty JSON value.
Json calendarPlanKey(const Json& entry) {
    const Json* value = present(entry, "planId");
    return value ? *value : Json();
}

}  // namespace

// The order of the checks matters beyond the reported reason: later steps read ids, minutes and
// group ids without testing them because an earlier check has done so.
std::optional<QString> validateCalendarDefinition(const Json& definition) {
    const std::vector<Json> plans = objectsUnder(definition, "plans");
    const std::vector<Json> times = objectsUnder(definition, "times");
    if (!calendarIntegerIn(present(definition, "earlyMinutes"), 0, 1440) ||
        !calendarIntegerIn(present(definition, "lastWindowMinutes"), 1, 1440)) {
        return QStringLiteral("window");
    }
    if (times.empty()) {
        return QStringLiteral("empty");
    }
    if (plans.size() > 100 || times.size() > 1000) {
        return QStringLiteral("invalid");
    }
    // Ids are compared in their serialized form, which keeps the text "1" apart from the number 1.
    // Two plans without an id both give null and so count as duplicates.
    std::set<std::string> planIds;
    for (const Json& plan : plans) {
        if (!planIds.insert(calendarPlanKey(plan).dump()).second) {
            return QStringLiteral("duplicate");
        }
    }
    std::set<std::string> entryIds;
    std::set<qint64> taken;
    std::set<std::string> assigned;
    for (const Json& time : times) {
        const Json* planId = present(time, "planId");
        // An entry without a plan is allowed; a plan it does name must be in the plan list.
        if (planId && !planIds.contains(planId->dump())) {
            return QStringLiteral("invalid");
        }
        const Json* id = present(time, "id");
        const Json* minute = present(time, "minute");
        const Json* weekdays = present(time, "weekdays");
        if (!calendarEntryId(id) || !calendarIntegerIn(minute, 0, 1439) || !weekdays || !weekdays->is_array() ||
            weekdays->empty()) {
            return QStringLiteral("invalid");
        }
        // A repeated entry id is reported as "invalid"; "duplicate" is kept for repeated plans and
        // clashing times.
        if (!entryIds.insert(id->get<std::string>()).second) {
            return QStringLiteral("invalid");
        }
        for (const Json& weekday : *weekdays) {
            if (!calendarIntegerIn(&weekday, 1, 7)) {
                return QStringLiteral("invalid");
            }
            // Minutes stay below 1440, so each weekday and minute has its own number: day 1 at
            // 08:00 is 1440 + 480 = 1920, and day 1 at 23:59 is 2879, just before day 2 at 2880. A
            // weekday listed twice in one entry clashes as well.
            if (!taken.insert(weekday.get<qint64>() * 1440 + minute->get<qint64>()).second) {
                return QStringLiteral("duplicate");
            }
        }
        if (planId) {
            assigned.insert(planId->dump());
        }
    }
    // Every assigned id was found in planIds above, so equal sizes mean that each plan has at
    // least one time.
    if (assigned.size() != planIds.size()) {
        return QStringLiteral("unassigned");
    }
    std::map<std::string, int> groups;
    for (const Json& plan : plans) {
        const Json* policy = present(plan, "missPolicy");
        const Json* planId = present(plan, "planId");
        const Json* repeat = present(plan, "repeat");
        const std::string policyText = policy && policy->is_string() ? policy->get<std::string>() : std::string();
        // A policy that is missing or not a text was read as empty and fails here. A numeric plan
        // id used alike by plan and entry passes the set checks and is refused only at this point.
        if ((policyText != "KEEP" && policyText != "PLAN" && policyText != "GROUP") || !planId ||
            !planId->is_string() || !repeat || !repeat->is_boolean()) {
            return QStringLiteral("invalid");
        }
        const Json* group = present(plan, "groupId");
        // A "GROUP" plan needs a group id in the same form as an entry id; under the other
        // policies the group must be absent, null or an empty text.
        if (policyText == "GROUP") {
            if (!calendarEntryId(group)) {
                return QStringLiteral("group");
            }
            ++groups[group->get<std::string>()];
        } else if (group && !(group->is_string() && group->get<std::string>().empty())) {
            return QStringLiteral("group");
        }
    }
    // Sizes are known only after all plans are counted; a group with a single member is refused.
    for (const auto& [group, members] : groups) {
        if (members < 2) {
            return QStringLiteral("group");
        }
    }
    return std::nullopt;
}

}  // namespace verdane
