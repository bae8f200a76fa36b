/*
 * Converts goals, seeds, milestones, requests and pages between their structs and JSON, and
 * decides when a goal is overdue. Readers fetch keys through one field helper that treats a
 * missing key like null; the helpers on top of it either demand a kind and throw, or let null pass
 * as an absent value. Writers mirror the readers' key names, so a key renamed on one side must be
 * renamed on the other, or stored caches and drafts stop reading back. Milestones are read in two
 * ways: leniently for a goal, strictly for a creation request.
 */
#include "features/goals/domain/entities/goal_entities.h"

#include "core/error/data_format_exception.h"
#include "core/json/lenient_json.h"
#include "core/network/api/service_envelope.h"
#include "core/network/api/user_api.h"
#include "core/platform/logging.h"
#include "core/platform/local_time.h"
#include "core/utils/value_text.h"

#include <limits>

namespace verdane {
namespace {

// Builds the message from the kind found, the kind expected and the key. The key is converted with
// its explicit length because a string view need not end in a zero byte.
[[noreturn]] void goalEntityWrongKind(std::string_view key, const char* expected, const Json& value) {
    throw JsonTypeError(QStringLiteral("type '%1' is not a subtype of type '%2' of '%3'")
                            .arg(json::jsonKindName(value), QString::fromLatin1(expected),
                                 QString::fromUtf8(key.data(), qsizetype(key.size()))));
}

// A missing key answers a shared static null, so callers test for null once and cover both cases.
// The result is a reference into `object` or to that static, so `object` must outlive its use. A
// value that is no object throws, naming the key that was wanted.
const Json& goalEntityField(const Json& object, std::string_view key) {
    static const Json missing;
    if (!object.is_object()) {
        goalEntityWrongKind(key, "Map<String, dynamic>", object);
    }
    const auto found = object.find(key);
    return found == object.end() ? missing : *found;
}

// Missing and null keys throw here too, since the null the field helper answers is no string. Use
// this for keys that must be present.
QString goalEntityText(const Json& object, std::string_view key) {
    const Json& value = goalEntityField(object, key);
    if (!value.is_string()) {
        goalEntityWrongKind(key, "String", value);
    }
    return json::toQt(value.get_ref<const std::string&>());
}

// Null or missing gives no value, but a number or another wrong kind still throws through
// goalEntityText. An empty string stays a present, empty text.
std::optional<QString> goalEntityOptionalText(const Json& object, std::string_view key) {
    const Json& value = goalEntityField(object, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    return goalEntityText(object, key);
}

// Reads the ids as 64-bit numbers first and narrows them after the range check. One id out of
// range fails the whole list instead of being dropped.
QList<int> goalEntityInts(const Json& value) {
    QList<int> ids;
    for (const qint64 id : json::safeIntListFromJson(value)) {
        // Cut to 32 bits, an id would silently name another one.
        if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max()) {
            // For example 4294967297, which is 2^32 + 1, would become 1 when cut and point at the
            // first predefined seed.
            throw DataFormatException(QStringLiteral("编号超出范围: %1").arg(id), DataOperation::apiObject);
        }
        ids.append(int(id));
    }
    return ids;
}

Json goalEntityIntsJson(const QList<int>& ids) {
    Json array = Json::array();
    for (const int id : ids) {
        array.push_back(id);
    }
    return array;
}

// The writing overload of the same name: an absent text becomes JSON null, so the key is still
// written and goalEntityOptionalText reads it back as absent.
Json goalEntityOptionalText(const std::optional<QString>& text) { return text ? Json(json::toStd(*text)) : Json(); }

// Writes epoch milliseconds, or null for no time, which matches what
// nullableDateTimeFromEpochMillis is given when reading.
Json goalEntityOptionalTime(const std::optional<QDateTime>& time) {
    const auto millis = nullableDateTimeToEpochMillis(time);
    return millis ? Json(*millis) : Json();
}

// Joins a list for the toString forms, so ids 1 and 3 give "[1, 3]" and an empty list gives "[]".
// The branch is picked at compile time: numbers and texts are taken directly, and another element
// type must offer toString().
template <typename T>
QString goalEntityListText(const QList<T>& values) {
    QStringList parts;
    for (const T& value : values) {
        if constexpr (std::is_same_v<T, int>) {
            parts.append(QString::number(value));
        } else if constexpr (std::is_same_v<T, QString>) {
            parts.append(value);
        } else {
            parts.append(value.toString());
        }
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// An element that cannot be read throws out of this loop, and the items gathered so far are lost.
// The caller decides what that means: parseMilestones answers an empty list, while
// CreateGoalRequest::fromJson lets the exception through.
QList<MilestoneItem> goalEntityMilestonesOf(const Json& array) {
    QList<MilestoneItem> items;
    for (const Json& element : array) {
        items.append(MilestoneItem::fromJson(element));
    }
    return items;
}

}  // namespace

// The comparison is exact and case-sensitive, so "completed" in lower case reads as inProgress.
GoalStatus goalStatusFromString(QAnyStringView text) {
    if (QAnyStringView::equal(text, QLatin1StringView("COMPLETED"))) {
        return GoalStatus::completed;
    }
    if (QAnyStringView::equal(text, QLatin1StringView("DELETED"))) {
        return GoalStatus::deleted;
    }
    return GoalStatus::inProgress;
}

// Gives the wire text that goalStatusFromString reads back to the same status. The return after
// the switch serves inProgress, matching the reader's fallback.
QString goalStatusToString(GoalStatus status) {
    switch (status) {
        case GoalStatus::completed:
            return QStringLiteral("COMPLETED");
        case GoalStatus::deleted:
            return QStringLiteral("DELETED");
        case GoalStatus::inProgress:
            break;
    }
    return QStringLiteral("IN_PROGRESS");
}

// Meant for toString output; goalStatusFromString does not recognise these names and would read
// each of them as inProgress.
QString goalStatusName(GoalStatus status) {
    switch (status) {
        case GoalStatus::completed:
            return QStringLiteral("GoalStatus.completed");
        case GoalStatus::deleted:
            return QStringLiteral("GoalStatus.deleted");
        case GoalStatus::inProgress:
            break;
    }
    return QStringLiteral("GoalStatus.inProgress");
}

// Both keys must hold texts, so a milestone lacking either one throws. The braces fill the fields
// by position, so this order must follow the struct's.
MilestoneItem MilestoneItem::fromJson(const Json& object) {
    return MilestoneItem{goalEntityText(object, "date"), goalEntityText(object, "content")};
}

Json MilestoneItem::toJson() const {
    Json object = Json::object();
    object["date"] = json::toStd(date);
    object["content"] = json::toStd(content);
    return object;
}

QString MilestoneItem::toString() const {
    return QStringLiteral("MilestoneItem(date: %1, content: %2)").arg(date, content);
}

// Answers an empty list where other readers throw, so damaged milestones do not cost the goal that
// carries them. The try block spans both forms, the text and the array, because either can meet a
// bad element.
QList<MilestoneItem> parseMilestones(const Json& value) {
    try {
        if (value.is_string()) {
            const QString text = json::toQt(value.get_ref<const std::string&>());
            // Plain ways of saying "none" return before parsing, so they leave no entry in the
            // log.
            if (text.isEmpty() || text == QLatin1String("[]")) {
                return {};
            }
            // Text that does not parse and text that parses to something else, such as "{}", end
            // the same way: logged and read as none.
            const std::optional<Json> decoded = json::parse(text);
            if (!decoded || !decoded->is_array()) {
                qCDebug(lcFeatures) << "Milestones text is no JSON array; reading none";
                return {};
            }
            return goalEntityMilestonesOf(*decoded);
        }
        if (value.is_array()) {
            return goalEntityMilestonesOf(value);
        }
    } catch (const std::exception& error) {
        qCDebug(lcFeatures) << "Unreadable milestone; reading none:" << errorText(error);
    }
    // Reached for null, a missing key, a number, a boolean or an object, and after a caught
    // exception.
    return {};
}

Json milestonesToJson(const QList<MilestoneItem>& milestones) {
    Json array = Json::array();
    for (const MilestoneItem& item : milestones) {
        array.push_back(item.toJson());
    }
    return array;
}

// "title" and "status" must be texts, or the whole goal fails to read. The description and the
// nullable times may be missing, and milestones never fail the goal. A new field needs its key
// both here and in toJson, or it is lost when a goal passes through the cache.
Goal Goal::fromJson(const Json& object) {
    Goal goal;
    goal.id = json::safeStringFromJson(goalEntityField(object, "goalId"));
    goal.name = goalEntityText(object, "title");
    goal.description = goalEntityOptionalText(object, "description");
    goal.deadline = nullableDateTimeFromEpochMillis(goalEntityField(object, "deadline"));
    goal.seedIds = goalEntityInts(goalEntityField(object, "seedIds"));
    // A null or missing key leaves the list at its empty default.
    if (const Json& custom = goalEntityField(object, "customSeedIds"); !custom.is_null()) {
        goal.customSeedIds = json::safeStringListFromJson(custom);
    }
    goal.status = goalStatusFromString(goalEntityText(object, "status"));
    goal.createdAt = dateTimeFromEpochMillis(goalEntityField(object, "createdAt"));
    goal.syncedAt = nullableDateTimeFromEpochMillis(goalEntityField(object, "syncedAt"));
    goal.updatedAt = nullableDateTimeFromEpochMillis(goalEntityField(object, "lastUpdated"));
    goal.completedAt = nullableDateTimeFromEpochMillis(goalEntityField(object, "completedAt"));
    // Null or missing means not deleted. Anything else must be a real boolean: the number 1 or the
    // text "true" throws.
    if (const Json& deleted = goalEntityField(object, "deleted"); !deleted.is_null()) {
        if (!deleted.is_boolean()) {
            goalEntityWrongKind("deleted", "bool", deleted);
        }
        goal.deleted = deleted.get<bool>();
    }
    goal.milestones = parseMilestones(goalEntityField(object, "milestones"));
    return goal;
}

// Absent optionals are written as null rather than left out, unlike in UpdateGoalRequest::toJson,
// where a null asks for a value to be cleared.
Json Goal::toJson() const {
    Json object = Json::object();
    object["goalId"] = json::toStd(id);
    object["title"] = json::toStd(name);
    object["description"] = goalEntityOptionalText(description);
    object["deadline"] = goalEntityOptionalTime(deadline);
    object["seedIds"] = goalEntityIntsJson(seedIds);
    object["customSeedIds"] = json::fromStringList(customSeedIds);
    object["status"] = json::toStd(goalStatusToString(status));
    object["createdAt"] = dateTimeToEpochMillis(createdAt);
    object["syncedAt"] = goalEntityOptionalTime(syncedAt);
    object["lastUpdated"] = goalEntityOptionalTime(updatedAt);
    object["completedAt"] = goalEntityOptionalTime(completedAt);
    object["deleted"] = deleted;
    object["milestones"] = milestonesToJson(milestones);
    return object;
}

QString Goal::toString() const {
    return QStringLiteral(
               "Goal(id: %1, name: %2, description: %3, deadline: %4, seedIds: %5, customSeedIds: %6, status: %7, "
               "createdAt: %8, syncedAt: %9, updatedAt: %10, completedAt: %11, deleted: %12, milestones: %13)")
        .arg(id, name, optionalValueText(description), optionalTimeValueText(deadline), goalEntityListText(seedIds),
             goalEntityListText(customSeedIds), goalStatusName(status), optionalTimeValueText(createdAt),
             optionalTimeValueText(syncedAt))
        .arg(optionalTimeValueText(updatedAt), optionalTimeValueText(completedAt),
             deleted ? QStringLiteral("true") : QStringLiteral("false"), goalEntityListText(milestones));
}

// Takes the local calendar day of the deadline, goes to the next midnight and steps back one
// millisecond: 15:00 on the 10th gives 23:59:59.999 on the 10th. Adding a day to the date, not 24
// hours to the time, keeps this right on days lengthened or shortened by a clock change.
QDateTime goalDeadlineEnd(const QDateTime& deadline) {
    const QDateTime local = localTime::toLocal(deadline);
    return QDateTime(local.date().addDays(1), QTime(0, 0)).addMSecs(-1);
}

// The test for a deadline comes first because the last operand dereferences it. The comparison is
// strict, so a goal is not yet overdue at 23:59:59.999 of its day and becomes so at the following
// midnight.
bool isGoalOverdue(const Goal& goal, const QDateTime& now) {
    return goal.deadline && !goal.deleted && goal.status == GoalStatus::inProgress &&
           now > goalDeadlineEnd(*goal.deadline);
}

Json Seed::toJson() const {
    Json object = Json::object();
    object["id"] = id;
    object["name"] = json::toStd(name);
    object["description"] = json::toStd(description);
    object["sortOrder"] = sortOrder;
    return object;
}

QString Seed::toString() const {
    return QStringLiteral("Seed(id: %1, name: %2, description: %3, sortOrder: %4)")
        .arg(QString::number(id), name, description, QString::number(sortOrder));
}

// Built once on the first call and shared by reference afterwards. The names are the Simplified
// positive names of PredefinedSeedL10n's table in the same order, so a change to one list belongs
// in the other.
const QList<Seed>& predefinedSeeds() {
    static const QList<Seed> seeds = [] {
        const char* names[] = {"护生", "舍财", "守礼", "诚语", "和谐", "柔语", "慎言", "随喜", "同情", "正见"};
        QList<Seed> list;
        // Ids start at 1 and array positions at 0, so id 1 takes names[0] and id 10 takes
        // names[9]. The id doubles as the sort order, and the description stays empty.
        for (int id = 1; id <= 10; ++id) {
            list.append(Seed{id, QString::fromUtf8(names[id - 1]), QString(), id});
        }
        return list;
    }();
    return seeds;
}

// The positive name is required and throws when missing; the negative name and the creation time
// may be null or missing.
CustomSeed CustomSeed::fromJson(const Json& object) {
    CustomSeed seed;
    seed.id = json::safeStringFromJson(goalEntityField(object, "seedId"));
    seed.positiveName = goalEntityText(object, "positiveName");
    seed.negativeName = goalEntityOptionalText(object, "negativeName");
    seed.createdAt = nullableDateTimeFromEpochMillis(goalEntityField(object, "createdAt"));
    return seed;
}

Json CustomSeed::toJson() const {
    Json object = Json::object();
    object["seedId"] = json::toStd(id);
    object["positiveName"] = json::toStd(positiveName);
    object["negativeName"] = goalEntityOptionalText(negativeName);
    object["createdAt"] = goalEntityOptionalTime(createdAt);
    return object;
}

QString CustomSeed::toString() const {
    return QStringLiteral("CustomSeed(id: %1, positiveName: %2, negativeName: %3, createdAt: %4)")
        .arg(id, positiveName, optionalValueText(negativeName), optionalTimeValueText(createdAt));
}

// Reads a draft back from its stored form. It shares its key names with Goal but is stricter about
// milestones and more tolerant of a missing creation time.
CreateGoalRequest CreateGoalRequest::fromJson(const Json& object) {
    CreateGoalRequest request;
    request.goalId = goalEntityOptionalText(object, "goalId");
    request.createdAt = nullableDateTimeFromEpochMillis(goalEntityField(object, "createdAt"));
    request.name = goalEntityText(object, "title");
    request.description = goalEntityOptionalText(object, "description");
    request.deadline = nullableDateTimeFromEpochMillis(goalEntityField(object, "deadline"));
    // A null or missing key leaves the ids empty; an id out of range still throws.
    if (const Json& seeds = goalEntityField(object, "seedIds"); !seeds.is_null()) {
        request.seedIds = goalEntityInts(seeds);
    }
    if (const Json& custom = goalEntityField(object, "customSeedIds"); !custom.is_null()) {
        request.customSeedIds = json::safeStringListFromJson(custom);
    }
    // JSON text holding an array, which a goal's reader accepts, is a wrong kind here, and one bad
    // element fails the request. A damaged draft is thus reported instead of losing its milestones
    // unnoticed.
    if (const Json& milestones = goalEntityField(object, "milestones"); !milestones.is_null()) {
        if (!milestones.is_array()) {
            goalEntityWrongKind("milestones", "List<dynamic>", milestones);
        }
        request.milestones = goalEntityMilestonesOf(milestones);
    }
    return request;
}

// Without an id or creation time the key is left out altogether, whereas a missing description or
// deadline is written as null. fromJson reads both forms back as absent.
Json CreateGoalRequest::toJson() const {
    Json object = Json::object();
    if (goalId) {
        object["goalId"] = json::toStd(*goalId);
    }
    if (createdAt) {
        object["createdAt"] = dateTimeToEpochMillis(*createdAt);
    }
    object["title"] = json::toStd(name);
    object["description"] = goalEntityOptionalText(description);
    object["deadline"] = goalEntityOptionalTime(deadline);
    object["seedIds"] = goalEntityIntsJson(seedIds);
    object["customSeedIds"] = json::fromStringList(customSeedIds);
    object["milestones"] = milestonesToJson(milestones);
    return object;
}

QString CreateGoalRequest::toString() const {
    return QStringLiteral(
               "CreateGoalRequest(goalId: %1, createdAt: %2, name: %3, description: %4, deadline: %5, seedIds: %6, "
               "customSeedIds: %7, milestones: %8)")
        .arg(optionalValueText(goalId), optionalTimeValueText(createdAt), name, optionalValueText(description),
             optionalTimeValueText(deadline), goalEntityListText(seedIds), goalEntityListText(customSeedIds),
             goalEntityListText(milestones));
}

// For the doubly optional fields the outer level says whether to send the key and the inner one
// what to send. No outer value omits the key, and an outer value with nothing inside sends null.
Json UpdateGoalRequest::toJson() const {
    Json object = Json::object();
    object["goalId"] = json::toStd(id);
    if (name) {
        object["title"] = json::toStd(*name);
    }
    if (description) {
        // A description of three spaces counts as cleared and goes out as null. Trimming serves
        // this test alone: " run " is sent with its spaces.
        const bool cleared = !*description || (*description)->trimmed().isEmpty();
        object["description"] = cleared ? Json() : Json(json::toStd(**description));
    }
    if (deadline) {
        // The outer optional is known to be set here; an empty inner one becomes null and clears
        // the deadline.
        object["deadline"] = goalEntityOptionalTime(*deadline);
    }
    // A given but empty list is still sent as [], which differs from leaving the field unset. The
    // same holds for the custom seeds and the milestones below.
    if (seedIds) {
        object["seedIds"] = goalEntityIntsJson(*seedIds);
    }
    if (customSeedIds) {
        object["customSeedIds"] = json::fromStringList(*customSeedIds);
    }
    if (status) {
        object["status"] = json::toStd(goalStatusToString(*status));
    }
    if (milestones) {
        object["milestones"] = milestonesToJson(*milestones);
    }
    return object;
}

// Prints the body as it would be sent, so fields left unset do not show up.
QString UpdateGoalRequest::toString() const {
    return QStringLiteral("UpdateGoalRequest(%1)").arg(json::dump(toJson()));
}

// "items" must be an array, and a missing one throws. One goal that cannot be read fails the whole
// page, so a caller never takes a shortened page for a complete one.
GoalsPageData GoalsPageData::fromJson(const Json& object) {
    GoalsPageData page;
    const Json& items = goalEntityField(object, "items");
    if (!items.is_array()) {
        goalEntityWrongKind("items", "List<dynamic>", items);
    }
    for (const Json& item : items) {
        page.goals.append(Goal::fromJson(item));
    }
    page.currentPage = json::safeIntFromJson(goalEntityField(object, "currentPage"));
    page.totalPages = json::safeIntFromJson(goalEntityField(object, "totalPages"));
    page.totalItems = json::safeIntFromJson(goalEntityField(object, "totalItems"));
    return page;
}

Json GoalsPageData::toJson() const {
    Json items = Json::array();
    for (const Goal& goal : goals) {
        items.push_back(goal.toJson());
    }
    Json object = Json::object();
    object["items"] = std::move(items);
    object["currentPage"] = currentPage;
    object["totalPages"] = totalPages;
    object["totalItems"] = totalItems;
    return object;
}

// Writes the list under "goals", while GoalsPageData uses "items", so GoalsPageData::fromJson
// cannot read this form.
Json GoalsPageResponse::toJson() const {
    Json list = Json::array();
    for (const Goal& goal : goals) {
        list.push_back(goal.toJson());
    }
    Json object = Json::object();
    object["goals"] = std::move(list);
    object["currentPage"] = currentPage;
    object["totalPages"] = totalPages;
    object["totalItems"] = totalItems;
    return object;
}

// The kind is checked before the envelope is read, so a body that is a list or a text raises the
// same JsonTypeError as a wrong field.
GoalApiResponse GoalApiResponse::fromJson(const Json& object) {
    if (!object.is_object()) {
        goalEntityWrongKind("code", "Map<String, dynamic>", object);
    }
    const ServiceEnvelope envelope = ServiceEnvelope::read(object);
    return GoalApiResponse{envelope.code, envelope.message, envelope.data};
}

Json GoalApiResponse::toJson() const {
    Json object = Json::object();
    object["code"] = code;
    object["message"] = json::toStd(message);
    object["data"] = data;
    return object;
}

}  // namespace verdane
