/*
 * Turns the create, update, page and response records for actions and commitments into JSON, and
 * most of them into readable text; all but two can also be read back from JSON. Each reader fills
 * a local record and returns it at the end, so a value that throws midway leaves the caller with
 * no half-read record. Numbers, lists and the action type of requests go through the strict
 * helpers in the unnamed namespace, while counts in answers go through a separate integer reader.
 * Writers differ in how they treat an absent value: some keys are left out, others are written as
 * null, and that choice is part of each body's format.
 */
#include "features/verdane/domain/entities/verdane_requests.h"

#include "features/verdane/domain/entities/verdane_json_fields.h"

#include "core/error/platform_errors.h"
#include "core/json/lenient_json.h"
#include "core/utils/value_text.h"

#include <cmath>

namespace verdane::domain {
namespace {

// Common failure for a JSON value of the wrong kind. Being [[noreturn]], it lets callers continue
// below the check as if the kind were proven. The three texts go into one arg() call, which fills
// the markers in a single pass, so a key that itself contains "%1" is not expanded again.
[[noreturn]] void requestWrongKind(std::string_view key, const char* expected, const Json& value) {
    throw TypeError(QStringLiteral("type '%1' is not a subtype of type '%2' of '%3'")
                        .arg(json::jsonKindName(value), QString::fromLatin1(expected),
                             QString::fromUtf8(key.data(), qsizetype(key.size()))));
}

// Accepts JSON numbers only: null and a text such as "3" raise TypeError. Fractions are cut toward
// zero rather than rounded, so 2.9 gives 2 and -2.9 gives -2.
qint64 requestTruncated(std::string_view key, const Json& value) {
    if (!value.is_number()) {
        requestWrongKind(key, "num", value);
    }
    if (value.is_number_float()) {
        const double real = value.get<double>();
        // Converting NaN or an infinity to an integer is undefined in C++, so both are refused
        // before the cast below.
        if (!std::isfinite(real)) {
            throw ArgumentError(QStringLiteral("Invalid number in '%1'").arg(QLatin1String(key.data(), key.size())));
        }
        return qint64(std::trunc(real));
    }
    // Integers skip the detour through double, which cannot hold every whole number above 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    return value.get<qint64>();
}

// Null becomes an empty optional, while any other value that is not a number still throws. Zero is
// a real value here and stays distinct from absent.
std::optional<qint64> requestOptionalNumber(const Json& object, std::string_view key) {
    const Json& value = fields::at(object, key);
    return value.is_null() ? std::nullopt : std::optional(requestTruncated(key, value));
}

// The value must be an array; null is refused rather than read as an empty list. Order and
// duplicates are kept, so [4, 2.7, 4] gives 4, 2, 4.
QList<qint64> requestNumberArray(const Json& object, std::string_view key) {
    const Json& value = fields::at(object, key);
    if (!value.is_array()) {
        requestWrongKind(key, "List<dynamic>", value);
    }
    QList<qint64> numbers;
    // One bad element fails the whole list, and the error names the list's key, not the element's
    // position.
    for (const Json& element : value) {
        numbers.append(requestTruncated(key, element));
    }
    return numbers;
}

// The stored request's type: one of the three values (in any case), nothing else.
ActionType requestActionType(const Json& object) {
    const Json& value = fields::at(object, "type");
    // A value that is not text falls through to the same ArgumentError as an unknown word, so
    // callers see one kind of error for a bad type. The whole text is compared: "positive"
    // matches, but " positive" with a leading space does not.
    if (value.is_string()) {
        const QString text = json::toQt(value.get<std::string>());
        // A new action type has to be added to this list and to the message below, or drafts
        // carrying it will be refused on reading.
        for (const ActionType type : {ActionType::positive, ActionType::negative, ActionType::neutral}) {
            if (text.compare(actionTypeJsonValue(type), Qt::CaseInsensitive) == 0) {
                return type;
            }
        }
    }
    throw ArgumentError(
        QStringLiteral("Invalid action type: %1 (supported: POSITIVE, NEGATIVE, NEUTRAL)").arg(json::dump(value)));
}

QString requestActions(const QList<ActionEntity>& actions) {
    QStringList texts;
    for (const ActionEntity& action : actions) {
        texts.append(action.toString());
    }
    return listValueText(texts);
}

// Starting from Json::array() makes an empty list come out as []; a default Json would stay null
// when nothing is pushed. Both page types use this, each under its own key.
Json requestActionArray(const QList<ActionEntity>& actions) {
    Json array = Json::array();
    for (const ActionEntity& action : actions) {
        array.push_back(action.toJson());
    }
    return array;
}

}  // namespace

// The result is a JSON string holding serialized JSON, not a nested object: a map {"a": 1} becomes
// a text value containing those characters. An absent value becomes a real JSON null.
Json pluginContentToJson(const std::optional<Json>& pluginContent) {
    return pluginContent ? Json(json::toStd(json::dump(*pluginContent))) : Json();
}

// Fields are read in the order below, so with several bad keys the first one decides which
// exception is thrown. "localImagePaths" is read here although toJson() does not write it: a draft
// stored from toJson() alone loses the paths unless the code that stores it adds that key.
CreateActionRequest CreateActionRequest::fromJson(const Json& json) {
    CreateActionRequest request;
    request.localImagePaths = fields::textArray(json, "localImagePaths");
    request.actionId = fields::optionalText(json, "actionId");
    request.createdAt = fields::optionalTime(json, "createdAt");
    request.title = fields::requireText(json, "title");
    request.description = fields::optionalText(json, "description");
    request.type = requestActionType(json);
    request.actionRank = requestOptionalNumber(json, "actionRank");
    request.seedIds = requestNumberArray(json, "seedIds");
    request.customSeedIds = fields::textArray(json, "customSeedIds");
    request.goalIds = fields::textArray(json, "goalIds");
    request.imageNames = fields::textArray(json, "imageNames");
    request.pluginName = fields::optionalText(json, "pluginName");
    // The writer stores plugin content as JSON text, so it goes through the parser instead of
    // being copied as it stands.
    request.pluginContent = parsePluginContent(fields::at(json, "pluginContent"));
    request.seedPartnerUserId = fields::optionalText(json, "seedPartnerUserId");
    request.seedPartnerPermission = fields::optionalText(json, "seedPartnerPermission");
    request.seedPartner = fields::optionalText(json, "seedPartner");
    return request;
}

Json CreateActionRequest::toJson() const {
    Json json = Json::object();
    // An absent id or creation time drops the key entirely, whereas the optional fields further
    // down are written as null. Moving a field from one group to the other changes the body that
    // is sent.
    if (actionId) {
        json["actionId"] = json::toStd(*actionId);
    }
    if (createdAt) {
        json["createdAt"] = fields::millis(*createdAt);
    }
    json["title"] = json::toStd(title);
    json["description"] = fields::nullable(description);
    json["type"] = json::toStd(actionTypeJsonValue(type));
    json["actionRank"] = fields::nullable(actionRank);
    json["seedIds"] = fields::intArray(seedIds);
    json["customSeedIds"] = json::fromStringList(customSeedIds);
    json["goalIds"] = json::fromStringList(goalIds);
    json["imageNames"] = json::fromStringList(imageNames);
    json["pluginName"] = fields::nullable(pluginName);
    json["pluginContent"] = pluginContentToJson(pluginContent);
    json["seedPartnerUserId"] = fields::nullable(seedPartnerUserId);
    json["seedPartnerPermission"] = fields::nullable(seedPartnerPermission);
    json["seedPartner"] = fields::nullable(seedPartner);
    return json;
}

// Covers every field, including the local image paths that the JSON body omits, so this text
// cannot stand in for the body. Absent plugin content shows as null.
QString CreateActionRequest::toString() const {
    return recordValueText("CreateActionRequest",
                           {
                               {"localImagePaths", listValueText(localImagePaths)},
                               {"actionId", optionalValueText(actionId)},
                               {"createdAt", optionalTimeValueText(createdAt)},
                               {"title", title},
                               {"description", optionalValueText(description)},
                               {"type", actionTypeJsonValue(type)},
                               {"actionRank", optionalNumberValueText(actionRank)},
                               {"seedIds", numberListValueText(seedIds)},
                               {"customSeedIds", listValueText(customSeedIds)},
                               {"goalIds", listValueText(goalIds)},
                               {"imageNames", listValueText(imageNames)},
                               {"pluginName", optionalValueText(pluginName)},
                               {"pluginContent", pluginContent ? json::dump(*pluginContent) : QStringLiteral("null")},
                               {"seedPartnerUserId", optionalValueText(seedPartnerUserId)},
                               {"seedPartnerPermission", optionalValueText(seedPartnerPermission)},
                               {"seedPartner", optionalValueText(seedPartner)},
                           });
}

// Each key is set without a condition, so an absent optional goes out as an explicit null and the
// set of keys does not depend on the data.
Json UpdateActionRequest::toJson() const {
    Json json = Json::object();
    json["actionId"] = json::toStd(actionId);
    json["title"] = json::toStd(title);
    json["description"] = fields::nullable(description);
    json["type"] = json::toStd(actionTypeJsonValue(type));
    json["actionRank"] = fields::nullable(actionRank);
    json["seedIds"] = fields::intArray(seedIds);
    json["customSeedIds"] = json::fromStringList(customSeedIds);
    json["goalIds"] = json::fromStringList(goalIds);
    json["imageNames"] = json::fromStringList(imageNames);
    json["pluginName"] = fields::nullable(pluginName);
    // Written as null even when the pluginContent field holds a value. toString() still prints
    // that value, so the text and the body can differ here, while "pluginName" is sent as it is.
    json["pluginContent"] = nullptr;
    json["seedPartnerUserId"] = fields::nullable(seedPartnerUserId);
    json["seedPartnerPermission"] = fields::nullable(seedPartnerPermission);
    json["seedPartner"] = fields::nullable(seedPartner);
    return json;
}

// Unlike in the create request, the local image list is itself optional, so "null" marks a list
// that was not given, as opposed to one that was given but is empty.
QString UpdateActionRequest::toString() const {
    return recordValueText("UpdateActionRequest",
                           {
                               {"localImagePaths", localImagePaths ? listValueText(*localImagePaths) : "null"},
                               {"actionId", actionId},
                               {"title", title},
                               {"description", optionalValueText(description)},
                               {"type", actionTypeJsonValue(type)},
                               {"actionRank", optionalNumberValueText(actionRank)},
                               {"seedIds", numberListValueText(seedIds)},
                               {"customSeedIds", listValueText(customSeedIds)},
                               {"goalIds", listValueText(goalIds)},
                               {"imageNames", listValueText(imageNames)},
                               {"pluginName", optionalValueText(pluginName)},
                               {"pluginContent", pluginContent ? json::dump(*pluginContent) : QStringLiteral("null")},
                               {"seedPartnerUserId", optionalValueText(seedPartnerUserId)},
                               {"seedPartnerPermission", optionalValueText(seedPartnerPermission)},
                               {"seedPartner", optionalValueText(seedPartner)},
                           });
}

// No rule ties "deadlineAt" and "timeFrame" together here: a draft may carry both, one or neither,
// and callers have to handle each case.
CreateCommitmentRequest CreateCommitmentRequest::fromJson(const Json& json) {
    CreateCommitmentRequest request;
    request.commitmentId = fields::optionalText(json, "commitmentId");
    request.createdAt = fields::optionalTime(json, "createdAt");
    request.deadlineAt = fields::optionalTime(json, "deadlineAt");
    request.actionId = fields::optionalText(json, "actionId");
    request.content = fields::requireText(json, "content");
    // Uses the truncating reader, so a stored 1.5 becomes 1, and null leaves the time frame
    // absent.
    request.timeFrame = requestOptionalNumber(json, "timeFrame");
    return request;
}

Json CreateCommitmentRequest::toJson() const {
    Json json = Json::object();
    if (commitmentId) {
        json["commitmentId"] = json::toStd(*commitmentId);
    }
    if (createdAt) {
        json["createdAt"] = fields::millis(*createdAt);
    }
    if (deadlineAt) {
        json["deadlineAt"] = fields::millis(*deadlineAt);
    }
    // Stays in the body even when absent, because the null itself states that the commitment
    // belongs to no action; the other optional keys are simply left out.
    json["actionId"] = fields::nullable(actionId);
    json["content"] = json::toStd(content);
    // Tests presence, not value: a time frame of 0 is still written.
    if (timeFrame) {
        json["timeFrame"] = *timeFrame;
    }
    return json;
}

// Lists all six fields whether set or not, so absent ones stay visible here although most of them
// are missing from the JSON.
QString CreateCommitmentRequest::toString() const {
    return recordValueText("CreateCommitmentRequest", {
                                                          {"commitmentId", optionalValueText(commitmentId)},
                                                          {"createdAt", optionalTimeValueText(createdAt)},
                                                          {"deadlineAt", optionalTimeValueText(deadlineAt)},
                                                          {"actionId", optionalValueText(actionId)},
                                                          {"content", content},
                                                          {"timeFrame", optionalNumberValueText(timeFrame)},
                                                      });
}

ActionsPageData ActionsPageData::fromJson(const Json& json) {
    const Json& items = fields::at(json, "items");
    // Must come before the loop: iterating a JSON null yields nothing and would pass for an empty
    // page, and iterating an object would walk its values as if they were items.
    if (!items.is_array()) {
        requestWrongKind("items", "List<dynamic>", items);
    }
    ActionsPageData page;
    page.actions.reserve(qsizetype(items.size()));
    for (const Json& item : items) {
        // Checked for each item before the entity reader runs, so a stray text or number is
        // reported under "items". The exception ends the whole read, and actions already converted
        // are discarded.
        if (!item.is_object()) {
            requestWrongKind("items", "Map<String, dynamic>", item);
        }
        page.actions.append(ActionEntity::fromJson(item));
    }
    // The counts are taken as given and are not compared with the number of items read.
    page.currentPage = json::safeIntFromJson(fields::at(json, "currentPage"));
    page.totalPages = json::safeIntFromJson(fields::at(json, "totalPages"));
    page.totalItems = json::safeIntFromJson(fields::at(json, "totalItems"));
    return page;
}

// Uses the same four keys that fromJson() reads, so the list has to stay under "items" for a
// written page to be read back.
Json ActionsPageData::toJson() const {
    Json json = Json::object();
    json["items"] = requestActionArray(actions);
    json["currentPage"] = currentPage;
    json["totalPages"] = totalPages;
    json["totalItems"] = totalItems;
    return json;
}

// Same data as ActionsPageData but with the list under "actions"; the output therefore lacks the
// "items" key that ActionsPageData::fromJson() looks for.
Json ActionsPageResponse::toJson() const {
    Json json = Json::object();
    json["actions"] = requestActionArray(actions);
    json["currentPage"] = currentPage;
    json["totalPages"] = totalPages;
    json["totalItems"] = totalItems;
    return json;
}

// Contains the full text of every action on the page, so its length grows with the page.
QString ActionsPageResponse::toString() const {
    return recordValueText("ActionsPageResponse", {
                                                      {"actions", requestActions(actions)},
                                                      {"currentPage", QString::number(currentPage)},
                                                      {"totalPages", QString::number(totalPages)},
                                                      {"totalItems", QString::number(totalItems)},
                                                  });
}

CreateActionResponse CreateActionResponse::fromJson(const Json& json) {
    // The values are matched to the struct's fields by position, so reordering the fields in the
    // header means reordering them here. Brace initialization also evaluates left to right, so the
    // id is read first.
    return {fields::lenientText(json, "actionId"), fields::requireTime(json, "timestamp")};
}

Json CreateActionResponse::toJson() const {
    Json json = Json::object();
    json["actionId"] = json::toStd(actionId);
    json["timestamp"] = fields::millis(timestamp);
    return json;
}

// The time appears as an ISO date with milliseconds, unlike the number in the JSON. Qt adds no
// offset for a local time and gives an empty text for an invalid one.
QString CreateActionResponse::toString() const {
    return recordValueText("CreateActionResponse",
                           {{"actionId", actionId}, {"timestamp", timestamp.toString(Qt::ISODateWithMs)}});
}

// The time frame is a plain number here, not an optional as in the request, so an answer has no
// separate state for an absent one.
CreateCommitmentResponse CreateCommitmentResponse::fromJson(const Json& json) {
    CreateCommitmentResponse response;
    response.commitmentId = fields::lenientText(json, "commitmentId");
    response.deadline = fields::requireTime(json, "deadline");
    response.timeFrame = json::safeIntFromJson(fields::at(json, "timeFrame"));
    return response;
}

// None of the fields is optional, so all three keys are written each time.
Json CreateCommitmentResponse::toJson() const {
    Json json = Json::object();
    json["commitmentId"] = json::toStd(commitmentId);
    json["deadline"] = fields::millis(deadline);
    json["timeFrame"] = timeFrame;
    return json;
}

QString CreateCommitmentResponse::toString() const {
    return recordValueText("CreateCommitmentResponse", {{"commitmentId", commitmentId},
                                                        {"deadline", deadline.toString(Qt::ISODateWithMs)},
                                                        {"timeFrame", QString::number(timeFrame)}});
}

}  // namespace verdane::domain
