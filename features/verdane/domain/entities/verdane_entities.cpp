/*
 * Turns action and commitment records into values and back: JSON or the raw members of a text go
 * in, and JSON, log text and hash keys come out. Both entry points of an entity run one template
 * reader, so a document and its text follow the same rules. That reader takes each member through
 * the field helpers, where null handling and refusals are decided. Commitments nested in an action
 * are first rewritten from older shapes and then read as ordinary commitments. Each key list must
 * stay in step with its reader, and hashing depends on the JSON writer covering the whole value.
 */
#include "features/verdane/domain/entities/verdane_entities.h"

#include "features/verdane/domain/entities/verdane_json_fields.h"

#include "core/error/platform_errors.h"
#include "core/json/json_text_reader.h"
#include "core/json/lenient_json.h"
#include "core/network/api/user_api.h"
#include "core/utils/value_text.h"

#include <QHash>

#include <array>
#include <utility>

namespace verdane::domain {
namespace {

// Both directions of the conversion walk this one table, so a new enumerator needs a row here.
// Without one it is written as "POSITIVE" and comes back as positive.
constexpr std::array<std::pair<ActionType, const char*>, 3> kActionTypeValues{{
    {ActionType::positive, "POSITIVE"},
    {ActionType::negative, "NEGATIVE"},
    {ActionType::neutral, "NEUTRAL"},
}};
// Serves writing and reading alike. A status without a row is written as "PENDING", so it would
// lose its meaning on the next read.
constexpr std::array<std::pair<CommitmentStatus, const char*>, 4> kCommitmentStatusValues{{
    {CommitmentStatus::pending, "PENDING"},
    {CommitmentStatus::fulfilled, "FULFILLED"},
    {CommitmentStatus::expired, "EXPIRED"},
    {CommitmentStatus::unfulfilled, "UNFULFILLED"},
}};

// A record's creation time, and the time it is filed under: its creation time
// when it has one, whatever its "timestamp" says. The creation time is read into
// local time once for both, a conversion that costs as much as the rest of the record.
struct EntityTimes {
    // Set on every successful read, from one of the two keys.
    QDateTime filed;
    // Stays empty when the record has no creation time, even though `filed` then holds the
    // "timestamp" value.
    std::optional<QDateTime> createdAt;
};

// Works for both record kinds because fields::field is overloaded for a document and for text
// members.
template <typename Record>
EntityTimes entityTimes(const Record& record) {
    EntityTimes times;
    times.createdAt = fields::optionalTime(fields::field(record, "createdAt"));
    // "timestamp" is looked at only when there is no creation time, so a record with "createdAt"
    // may lack it or carry an unreadable one. With createdAt 2000 and timestamp 5000 the record is
    // filed under 2000.
    times.filed = times.createdAt ? *times.createdAt : fields::requireTime(fields::field(record, "timestamp"));
    return times;
}

// A string unchanged, a number in decimal, a truth value as its word.
QString entityTextForm(const Json& value) {
    if (value.is_string() || value.is_number()) {
        return json::safeStringFromJson(value);
    }
    // Truth values come here, and so do objects and arrays, which turn into their JSON text. Null
    // does not, since both callers replace it beforehand.
    return json::dump(value);
}

// An explicit null under the first key counts as missing: {"createdAt": null, "timestamp": 5}
// yields 5. The result is a reference into `object` or to a shared null, so `object` must outlive
// it.
const Json& entityFirstPresent(const Json& object, std::string_view first, std::string_view second) {
    const Json& value = fields::at(object, first);
    return value.is_null() ? fields::at(object, second) : value;
}

// A nested commitment rewritten from its legacy shapes into the form CommitmentEntity reads.
Json normalisedNestedCommitment(const Json& element) {
    // fields::at reports every member of a non-object as null, so without this check a stray
    // number or text would pass for a commitment made of defaults. The throw is caught in
    // parseNestedCommitments.
    if (!element.is_object()) {
        throw TypeError(QStringLiteral("nested commitment is not an object"));
    }
    // Starting from the whole element lets the keys not rewritten below, such as "syncedAt" and
    // "itemVersionId", pass through. All reads go to `element`, not to the copy, so no step sees
    // the result of an earlier one.
    Json copy = element;
    // The fallback is used for a missing key and for null alike. Other values become text, so an
    // id given as 12 turns into "12".
    const auto textOr = [&](std::string_view key, Json fallback) -> Json {
        const Json& value = fields::at(element, key);
        return value.is_null() ? fallback : Json(json::toStd(entityTextForm(value)));
    };
    copy["commitmentId"] = textOr("commitmentId", "");
    // Falls back to null rather than "", which marks the commitment as independent; the other two
    // ids fall back to empty text.
    copy["actionId"] = textOr("actionId", nullptr);
    copy["userId"] = textOr("userId", "");
    const Json& content = fields::at(element, "content");
    // Only null is replaced. Content of another kind, such as a number, is kept as it is and later
    // refused by requireText, which empties the whole list.
    copy["content"] = content.is_null() ? Json("") : content;
    const Json& timestamp = entityFirstPresent(element, "createdAt", "timestamp");
    // The zero keeps a nested commitment without any time readable, because entityTimes requires
    // "timestamp" when "createdAt" is absent.
    copy["timestamp"] = timestamp.is_null() ? Json(0) : timestamp;
    copy["deadline"] = fields::at(element, "deadline");
    // "duration" is the legacy key and counts only when "timeFrame" is missing or null. A
    // timeFrame of 0 is a value and wins over a duration of 30.
    const Json& timeFrame = entityFirstPresent(element, "timeFrame", "duration");
    copy["timeFrame"] = timeFrame.is_null() ? Json(0) : timeFrame;
    const Json& status = fields::at(element, "status");
    // The legacy "completed" flag matters only without a status. It must be a real JSON true: 1 or
    // "true" still gives "PENDING".
    if (status.is_null()) {
        const Json& completed = fields::at(element, "completed");
        copy["status"] = completed.is_boolean() && completed.get<bool>() ? "FULFILLED" : "PENDING";
    } else {
        // A status sent as a number becomes its digits, which satisfies requireText; the name
        // lookup then finds no match and settles on pending.
        copy["status"] = json::toStd(entityTextForm(status).toUpper());
    }
    copy["completedAt"] = fields::at(element, "completedAt");
    return copy;
}

// Any element that cannot be read empties the whole list; the action still reads.
QList<CommitmentEntity> parseNestedCommitments(const Json& value) {
    // A missing key, null or any other kind gives an empty list without an exception, so it cannot
    // stop the action from being read.
    if (!value.is_array()) {
        return {};
    }
    QList<CommitmentEntity> commitments;
    commitments.reserve(qsizetype(value.size()));
    // The try block surrounds the whole loop, so elements already read are dropped too: with a bad
    // second element out of three, the result is empty rather than one commitment. Only exceptions
    // derived from std::exception are absorbed.
    try {
        for (const Json& element : value) {
            commitments.append(CommitmentEntity::fromJson(normalisedNestedCommitment(element)));
        }
    } catch (const std::exception&) {
        return {};
    }
    return commitments;
}

}  // namespace

QString actionTypeJsonValue(ActionType type) {
    for (const auto& [member, value] : kActionTypeValues) {
        if (member == type) {
            return QString::fromLatin1(value);
        }
    }
    // Reached only by a value that has no row in the table.
    return QStringLiteral("POSITIVE");
}

ActionType actionTypeFromJsonValue(const QString& value) {
    for (const auto& [member, text] : kActionTypeValues) {
        // The whole text must match apart from case, with no trimming: "negative" is found, while
        // " NEGATIVE" with a leading space falls through to positive.
        if (value.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
            return member;
        }
    }
    return ActionType::positive;
}

QString commitmentStatusJsonValue(CommitmentStatus status) {
    for (const auto& [member, value] : kCommitmentStatusValues) {
        if (member == status) {
            return QString::fromLatin1(value);
        }
    }
    // Uses the same default as commitmentStatusFromJsonValue, so a status without a row reads back
    // as pending.
    return QStringLiteral("PENDING");
}

CommitmentStatus commitmentStatusFromJsonValue(const QString& value) {
    for (const auto& [member, text] : kCommitmentStatusValues) {
        // Compares the full text, so "expired" matches but "EXPIRED" followed by a space ends as
        // pending.
        if (value.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
            return member;
        }
    }
    return CommitmentStatus::pending;
}

// Text is decoded once, and only an object is accepted. The text {"a":1} gives that object, while
// [1], malformed text, or an object encoded twice gives nothing. This upholds the rule that stored
// plugin content is an object.
std::optional<Json> parsePluginContent(const Json& value) {
    if (value.is_object()) {
        return value;
    }
    if (value.is_string()) {
        std::optional<Json> decoded = json::parse(std::string_view(value.get_ref<const std::string&>()));
        if (decoded && decoded->is_object()) {
            return decoded;
        }
    }
    return std::nullopt;
}

namespace {

// A commitment from a document or from its text's members: the same reads either way.
template <typename Record>
CommitmentEntity readCommitment(const Record& record) {
    // Binds the record so that each read below names only its key; the overload chosen for the
    // record type does the lookup.
    const auto field = [&record](std::string_view key) { return fields::field(record, key); };
    CommitmentEntity commitment;
    // Ids go through the lenient converter because they may arrive as numbers.
    commitment.id = fields::lenientText(field("commitmentId"));
    commitment.actionId = fields::nullableLenientText(field("actionId"));
    commitment.userId = fields::lenientText(field("userId"));
    // Content and status are strict: a commitment read directly is refused when either is missing,
    // null or not text. A nested one gets defaults for both before it arrives here.
    commitment.content = fields::requireText(field("content"));
    // One call supplies both times. They are separate copies, so moving one out leaves the other
    // intact.
    EntityTimes times = entityTimes(record);
    commitment.timestamp = std::move(times.filed);
    commitment.createdAt = std::move(times.createdAt);
    commitment.syncedAt = fields::optionalTime(field("syncedAt"));
    commitment.practiceEntryId = fields::optionalText(field("practiceEntryId"));
    commitment.itemVersionId = fields::optionalText(field("itemVersionId"));
    commitment.deadline = fields::optionalTime(field("deadline"));
    commitment.timeFrame = fields::lenientInt(field("timeFrame"), 0);
    // The kind is checked but the word is not: a number throws, an unknown word becomes pending.
    commitment.status = commitmentStatusFromJsonValue(fields::requireText(field("status")));
    commitment.completedAt = fields::optionalTime(field("completedAt"));
    return commitment;
}

// Must name every key that readCommitment looks up, including the two read inside entityTimes,
// because fromFields is given only the members under these keys. A new field therefore needs a
// read, an entry here and a line in toJson.
constexpr std::string_view kCommitmentKeys[] = {
    "commitmentId",    "actionId",      "userId",   "content",   "createdAt", "timestamp",  "syncedAt",
    "practiceEntryId", "itemVersionId", "deadline", "timeFrame", "status",    "completedAt"};

}  // namespace

CommitmentEntity CommitmentEntity::fromJson(const Json& json) { return readCommitment(json); }

CommitmentEntity CommitmentEntity::fromFields(const json_text::ObjectFields& fields) { return readCommitment(fields); }

// The span views a constant array with static lifetime, so callers may keep it.
std::span<const std::string_view> CommitmentEntity::fieldKeys() { return kCommitmentKeys; }

// Writes both times, but a later read prefers "createdAt". A value with timestamp 5000 and
// createdAt 2000 comes back with 2000 in both, so a lasting change of the time has to set
// createdAt as well.
Json CommitmentEntity::toJson() const {
    Json json = Json::object();
    json["commitmentId"] = json::toStd(id);
    // An action id that is present but empty is written as "" and reads back as absent, since the
    // reader treats the two alike.
    json["actionId"] = fields::nullable(actionId);
    json["userId"] = json::toStd(userId);
    json["content"] = json::toStd(content);
    json["timestamp"] = fields::millis(timestamp);
    json["createdAt"] = fields::nullableMillis(createdAt);
    json["syncedAt"] = fields::nullableMillis(syncedAt);
    json["practiceEntryId"] = fields::nullable(practiceEntryId);
    json["itemVersionId"] = fields::nullable(itemVersionId);
    json["deadline"] = fields::nullableMillis(deadline);
    json["timeFrame"] = timeFrame;
    json["status"] = json::toStd(commitmentStatusJsonValue(status));
    json["completedAt"] = fields::nullableMillis(completedAt);
    return json;
}

QString CommitmentEntity::toString() const {
    return recordValueText("CommitmentEntity", {
                                                   {"id", id},
                                                   {"actionId", optionalValueText(actionId)},
                                                   {"userId", userId},
                                                   {"content", content},
                                                   {"timestamp", timeValueText(timestamp)},
                                                   {"createdAt", optionalTimeValueText(createdAt)},
                                                   {"syncedAt", optionalTimeValueText(syncedAt)},
                                                   {"practiceEntryId", optionalValueText(practiceEntryId)},
                                                   {"itemVersionId", optionalValueText(itemVersionId)},
                                                   {"deadline", optionalTimeValueText(deadline)},
                                                   {"timeFrame", QString::number(timeFrame)},
                                                   {"status", commitmentStatusJsonValue(status)},
                                                   {"completedAt", optionalTimeValueText(completedAt)},
                                               });
}

namespace {

// An action from a document or from its text's members: the same reads either way.
template <typename Record>
ActionEntity readAction(const Record& record) {
    const auto field = [&record](std::string_view key) { return fields::field(record, key); };
    ActionEntity action;
    action.id = fields::lenientText(field("actionId"));
    action.userId = fields::lenientText(field("userId"));
    // The title must be text, though it may be empty; a missing one refuses the whole action.
    action.title = fields::requireText(field("title"));
    // Absence is accepted here, but a value of another kind still throws and loses the record, as
    // with every optionalText field below.
    action.description = fields::optionalText(field("description"));
    EntityTimes times = entityTimes(record);
    action.timestamp = std::move(times.filed);
    action.createdAt = std::move(times.createdAt);
    action.syncedAt = fields::optionalTime(field("syncedAt"));
    action.practiceEntryId = fields::optionalText(field("practiceEntryId"));
    action.itemVersionId = fields::optionalText(field("itemVersionId"));
    // Stricter than the other text lists: a single element that is not a string refuses the
    // action, whereas "imageNames" and "imageUrls" go through the lenient converter.
    action.localImagePaths = fields::textArray(field("localImagePaths"));
    action.type = actionTypeFromJsonValue(fields::requireText(field("type")));
    // Kept absent when null, because 0 is not one of the grades.
    action.actionRank = fields::nullableLenientInt(field("actionRank"));
    action.seedIds = fields::lenientIntList(field("seedIds"));
    action.customSeedIds = fields::lenientTextList(field("customSeedIds"));
    action.goalIds = fields::lenientTextList(field("goalIds"));
    action.imageNames = fields::lenientTextList(field("imageNames"));
    action.pluginName = fields::optionalText(field("pluginName"));
    // Passes the bare value, since unusable plugin content is dropped without an error and no key
    // is needed for a message.
    action.pluginContent = parsePluginContent(field("pluginContent").value);
    // Read on its own and not derived from the list below, so it can be above zero while
    // `commitments` is empty, for instance after an unreadable nested element.
    action.commitmentCount = fields::lenientInt(field("commitmentCount"), 0);
    action.commitments = parseNestedCommitments(field("commitments").value);
    action.seedPartnerUserId = fields::optionalText(field("seedPartnerUserId"));
    action.seedPartnerPermission = fields::optionalText(field("seedPartnerPermission"));
    action.seedPartner = fields::optionalText(field("seedPartner"));
    action.content = fields::optionalText(field("content"));
    action.imageUrls = fields::lenientTextList(field("imageUrls"));
    return action;
}

// Has to cover every key readAction uses, "createdAt" and "timestamp" included; a key left out
// would be missing from the members handed to fromFields, while fromJson would still find it in
// the document.
constexpr std::string_view kActionKeys[] = {
    "actionId",         "userId",          "title",          "description",       "createdAt",
    "timestamp",        "syncedAt",        "practiceEntryId", "itemVersionId",    "localImagePaths",
    "type",             "actionRank",      "seedIds",        "customSeedIds",     "goalIds",
    "imageNames",       "pluginName",      "pluginContent",  "commitmentCount",   "commitments",
    "seedPartnerUserId", "seedPartnerPermission", "seedPartner", "content",       "imageUrls"};

}  // namespace

ActionEntity ActionEntity::fromJson(const Json& json) { return readAction(json); }

ActionEntity ActionEntity::fromFields(const json_text::ObjectFields& fields) { return readAction(fields); }

std::span<const std::string_view> ActionEntity::fieldKeys() { return kActionKeys; }

Json ActionEntity::toJson() const {
    Json json = Json::object();
    json["actionId"] = json::toStd(id);
    json["userId"] = json::toStd(userId);
    json["title"] = json::toStd(title);
    json["description"] = fields::nullable(description);
    json["timestamp"] = fields::millis(timestamp);
    json["createdAt"] = fields::nullableMillis(createdAt);
    json["syncedAt"] = fields::nullableMillis(syncedAt);
    json["practiceEntryId"] = fields::nullable(practiceEntryId);
    json["itemVersionId"] = fields::nullable(itemVersionId);
    json["localImagePaths"] = json::fromStringList(localImagePaths);
    json["type"] = json::toStd(actionTypeJsonValue(type));
    json["actionRank"] = fields::nullable(actionRank);
    json["seedIds"] = fields::intArray(seedIds);
    json["customSeedIds"] = json::fromStringList(customSeedIds);
    json["goalIds"] = json::fromStringList(goalIds);
    json["imageNames"] = json::fromStringList(imageNames);
    json["pluginName"] = fields::nullable(pluginName);
    // Content that arrived as JSON text leaves as an object. The reader takes either form, so the
    // value survives the round trip.
    json["pluginContent"] = pluginContent ? *pluginContent : Json();
    json["commitmentCount"] = commitmentCount;
    // Created as an array up front so that an action without commitments writes [] and not null.
    Json commitmentArray = Json::array();
    for (const CommitmentEntity& commitment : commitments) {
        commitmentArray.push_back(commitment.toJson());
    }
    json["commitments"] = std::move(commitmentArray);
    json["seedPartnerUserId"] = fields::nullable(seedPartnerUserId);
    json["seedPartnerPermission"] = fields::nullable(seedPartnerPermission);
    json["seedPartner"] = fields::nullable(seedPartner);
    json["content"] = fields::nullable(content);
    json["imageUrls"] = json::fromStringList(imageUrls);
    return json;
}

QString ActionEntity::toString() const {
    // The nested values are turned into text first because the list formatter is given strings.
    QStringList commitmentTexts;
    for (const CommitmentEntity& commitment : commitments) {
        commitmentTexts.append(commitment.toString());
    }
    return recordValueText("ActionEntity",
                           {
                               {"id", id},
                               {"userId", userId},
                               {"title", title},
                               {"description", optionalValueText(description)},
                               {"timestamp", timeValueText(timestamp)},
                               {"createdAt", optionalTimeValueText(createdAt)},
                               {"syncedAt", optionalTimeValueText(syncedAt)},
                               {"practiceEntryId", optionalValueText(practiceEntryId)},
                               {"itemVersionId", optionalValueText(itemVersionId)},
                               {"localImagePaths", listValueText(localImagePaths)},
                               {"type", actionTypeJsonValue(type)},
                               {"actionRank", actionRank ? QString::number(*actionRank) : QStringLiteral("null")},
                               {"seedIds", numberListValueText(seedIds)},
                               {"customSeedIds", listValueText(customSeedIds)},
                               {"goalIds", listValueText(goalIds)},
                               {"imageNames", listValueText(imageNames)},
                               {"pluginName", optionalValueText(pluginName)},
                               {"pluginContent", pluginContent ? json::dump(*pluginContent) : QStringLiteral("null")},
                               {"commitmentCount", QString::number(commitmentCount)},
                               {"commitments", listValueText(commitmentTexts)},
                               {"seedPartnerUserId", optionalValueText(seedPartnerUserId)},
                               {"seedPartnerPermission", optionalValueText(seedPartnerPermission)},
                               {"seedPartner", optionalValueText(seedPartner)},
                               {"content", optionalValueText(content)},
                               {"imageUrls", listValueText(imageUrls)},
                           });
}

QString ActionEntity::fullContent() const {
    // An empty description counts as none, which avoids a trailing line feed. "Run" with "5 km"
    // gives two lines; "Run" with "" gives just "Run".
    if (description && !description->isEmpty()) {
        return title + u'\n' + *description;
    }
    return title;
}

// Equal values write equal JSON, so the JSON text is a sound hash key.
size_t qHash(const CommitmentEntity& commitment, size_t seed) { return ::qHash(json::dump(commitment.toJson()), seed); }

// Each call serialises the whole action, with its plugin content and nested commitments, so
// hashing costs as much as writing the record. A field added to the entity but not to toJson would
// not influence the hash.
size_t qHash(const ActionEntity& action, size_t seed) { return ::qHash(json::dump(action.toJson()), seed); }

}  // namespace verdane::domain
