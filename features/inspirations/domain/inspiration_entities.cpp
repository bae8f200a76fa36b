/*
 * Checks the service's inspiration JSON once and then serves typed reads from the kept object.
 * Each fromJson runs the throwing helpers for their checks alone, discards their results and moves
 * the object into the private constructor. The accessors call the same helpers on the same
 * unchanged object, so a field checked there cannot fail later. Fields that are not checked at
 * construction read as none or a default when they are absent or mistyped. Nested tags and the
 * agent are parsed only when asked for.
 */
#include "features/inspirations/domain/inspiration_entities.h"

#include "core/error/data_format_exception.h"
#include "core/network/api/user_api.h"

namespace verdane {
namespace {

// Treats a key holding null like an absent key, which is how optional fields such as "deletedAt"
// and "pinnedAt" are told apart from set ones.
bool presentNotNull(const Json& object, std::string_view key) { return !json::memberOrNull(object, key).is_null(); }

// The text under `key`, or none when it is absent, null or of another type.
std::optional<QString> inspirationOptionalText(const Json& object, std::string_view key) {
    const Json& value = json::memberOrNull(object, key);
    return value.is_string() ? std::optional(json::toQt(value.get<std::string>())) : std::nullopt;
}

// Being noreturn lets the callers go on after a failed check as if the value were good, with no
// return of their own.
[[noreturn]] void refuseInspiration(const char* message) {
    throw DataFormatException(QString::fromUtf8(message), DataOperation::inspirationRecord);
}

}  // namespace

// Also used for tag names, so a tag with an empty name is refused just like one with an empty id.
QString inspirationId(const Json& object, std::string_view key) {
    const Json& value = json::memberOrNull(object, key);
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
        refuseInspiration("灵感响应中的标识无效");
    }
    return json::toQt(value.get<std::string>());
}

qint64 inspirationNumber(const Json& object, std::string_view key) {
    const Json& value = json::memberOrNull(object, key);
    // The unsigned case comes first because a value above the signed maximum would turn negative
    // in the cast: 9223372036854775808 is refused here, while 9223372036854775807 passes.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max())) {
            refuseInspiration("灵感响应中的数值无效");
        }
        return qint64(number);
    }
    // Reached by signed integers and by everything that is no integer: -1, 3.0, "3" and null are
    // all refused.
    if (!value.is_number_integer() || value.get<qint64>() < 0) {
        refuseInspiration("灵感响应中的数值无效");
    }
    return value.get<qint64>();
}

InspirationTag InspirationTag::fromJson(const Json& value) {
    Json object = objectJson(value);
    inspirationId(object, "tagId");
    inspirationId(object, "name");
    inspirationNumber(object, "version");
    return InspirationTag(std::move(object));
}

QString InspirationTag::id() const { return inspirationId(json_, "tagId"); }
QString InspirationTag::name() const { return inspirationId(json_, "name"); }
qint64 InspirationTag::version() const { return inspirationNumber(json_, "version"); }
std::optional<QString> InspirationTag::builtinCode() const {
    // The early return also protects the const operator[] below, which needs the key to exist.
    if (!presentNotNull(json_, "builtinCode")) {
        return std::nullopt;
    }
    // A code of another type still marks the tag as built in.
    return inspirationOptionalText(json_, "builtinCode").value_or(json::dump(json_["builtinCode"]));
}

InspirationRecord InspirationRecord::fromJson(const Json& value) {
    Json object = objectJson(value);
    inspirationId(object, "inspirationId");
    inspirationNumber(object, "version");
    inspirationNumber(object, "recordedAt");
    // A deleted record may come without its text. A live one must carry "content" as a string,
    // though an empty string is enough; an object that only has a list preview is refused, so a
    // shortened text cannot pass for the full one.
    if (!presentNotNull(object, "deletedAt") && !json::memberOrNull(object, "content").is_string()) {
        refuseInspiration("缺少灵感全文，不能使用列表摘要代替");
    }
    // Only the list itself is checked here; its elements are not read as tags until tags() is
    // called, so a record with one bad tag can still be built.
    objectList(json::memberOrNull(object, "tags"));
    // Absent and null both mean not pinned. Any other value must be a valid number, so pinnedAt()
    // and pinned() cannot throw afterwards.
    if (presentNotNull(object, "pinnedAt")) {
        inspirationNumber(object, "pinnedAt");
    }
    return InspirationRecord(std::move(object));
}

QString InspirationRecord::id() const { return inspirationId(json_, "inspirationId"); }
qint64 InspirationRecord::version() const { return inspirationNumber(json_, "version"); }
std::optional<QString> InspirationRecord::title() const { return inspirationOptionalText(json_, "title"); }
std::optional<QString> InspirationRecord::content() const { return inspirationOptionalText(json_, "content"); }
qint64 InspirationRecord::recordedAt() const { return inspirationNumber(json_, "recordedAt"); }
// Parses the list anew on each call and returns copies, so callers that loop should keep the
// result.
std::vector<InspirationTag> InspirationRecord::tags() const {
    std::vector<InspirationTag> tags;
    for (const Json& element : objectList(json::memberOrNull(json_, "tags"))) {
        tags.push_back(InspirationTag::fromJson(element));
    }
    return tags;
}
std::optional<qint64> InspirationRecord::pinnedAt() const {
    return presentNotNull(json_, "pinnedAt") ? std::optional(inspirationNumber(json_, "pinnedAt")) : std::nullopt;
}
bool InspirationRecord::deleted() const { return presentNotNull(json_, "deletedAt"); }

InspirationMetadata InspirationMetadata::fromJson(const Json& value) {
    Json object = objectJson(value);
    // All five limits are required; one that is missing, negative or fractional refuses the whole
    // metadata.
    for (const char* key :
         {"maxContentCharacters", "maxTitleCharacters", "maxTagsPerRecord", "maxTagNameCharacters", "maxCustomTags"}) {
        inspirationNumber(object, key);
    }
    // Both rules must match exactly, a missing one included, because the client follows them
    // itself: matchesDraft, for one, wants every chosen tag on a draft, which is what "ALL" stands
    // for.
    if (json::memberOrNull(object, "characterCounting") != Json("UNICODE_CODE_POINTS") ||
        json::memberOrNull(object, "tagFilterMode") != Json("ALL")) {
        refuseInspiration("灵感规则已更新，请更新客户端");
    }
    objectJson(json::memberOrNull(object, "analysis"));
    return InspirationMetadata(std::move(object));
}

// A limit of 0 becomes 1 and one of 20000 becomes 5000. The other limits are returned as sent,
// zero included.
qint64 InspirationMetadata::contentLimit() const {
    return std::clamp<qint64>(inspirationNumber(json_, "maxContentCharacters"), 1, 5000);
}
qint64 InspirationMetadata::titleLimit() const { return inspirationNumber(json_, "maxTitleCharacters"); }
qint64 InspirationMetadata::tagLimit() const { return inspirationNumber(json_, "maxTagsPerRecord"); }
qint64 InspirationMetadata::tagNameLimit() const { return inspirationNumber(json_, "maxTagNameCharacters"); }
qint64 InspirationMetadata::maxCustomTags() const { return inspirationNumber(json_, "maxCustomTags"); }
// Only a JSON true counts; absent, null, 1 or "true" all read as unsupported.
bool InspirationMetadata::pinningSupported() const { return json::memberOrNull(json_, "pinningSupported") == Json(true); }
Json InspirationMetadata::analysis() const { return objectJson(json::memberOrNull(json_, "analysis")); }
std::optional<AiAgent> InspirationMetadata::agent() const {
    // analysis() returns a new object, and naming it keeps it alive while the agent is read out of
    // it.
    const Json settings = analysis();
    const Json& agent = json::memberOrNull(settings, "agent");
    return agent.is_null() ? std::nullopt : std::optional(AiAgent::fromJson(agent));
}
// Needs both flags to be a JSON true and an agent to be present. The agent is only tested for
// null, not parsed, so this can be true where agent() still refuses the value.
bool InspirationMetadata::analysisEnabled() const {
    const Json settings = analysis();
    return json::memberOrNull(settings, "analysisEnabled") == Json(true) &&
           json::memberOrNull(settings, "configured") == Json(true) && !json::memberOrNull(settings, "agent").is_null();
}

// Three ids and the source version are required; status, agent code and source texts may be
// missing and are handled by their accessors.
InspirationDiscussion InspirationDiscussion::fromJson(const Json& value) {
    Json object = objectJson(value);
    inspirationId(object, "conversationId");
    inspirationId(object, "inspirationId");
    inspirationId(object, "requestId");
    inspirationNumber(object, "sourceVersion");
    return InspirationDiscussion(std::move(object));
}

QString InspirationDiscussion::id() const { return inspirationId(json_, "conversationId"); }
QString InspirationDiscussion::sourceId() const { return inspirationId(json_, "inspirationId"); }
QString InspirationDiscussion::requestId() const { return inspirationId(json_, "requestId"); }
qint64 InspirationDiscussion::sourceVersion() const { return inspirationNumber(json_, "sourceVersion"); }
std::optional<QString> InspirationDiscussion::agentCode() const { return inspirationOptionalText(json_, "agentCode"); }
// A status that is not text also becomes "UNKNOWN", which keeps canContinue() false.
QString InspirationDiscussion::status() const {
    return inspirationOptionalText(json_, "initialStatus").value_or(QStringLiteral("UNKNOWN"));
}
bool InspirationDiscussion::deleted() const { return json::memberOrNull(json_, "deleted") == Json(true); }
std::optional<QString> InspirationDiscussion::sourceContent() const {
    return inspirationOptionalText(json_, "sourceContent");
}
std::optional<QString> InspirationDiscussion::sourceTitle() const {
    return inspirationOptionalText(json_, "sourceTitle");
}
QString InspirationDiscussion::initialInvocationId() const {
    return inspirationOptionalText(json_, "initialInvocationId").value_or(QString());
}
// Going on takes a discussion that is not deleted, whose first answer status is exactly
// "SUCCEEDED" and that names its agent.
bool InspirationDiscussion::canContinue() const {
    return !deleted() && status() == QLatin1String("SUCCEEDED") && agentCode().has_value();
}

}  // namespace verdane
