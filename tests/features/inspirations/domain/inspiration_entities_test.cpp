// The strict readers of the inspiration entities: which answers are taken,
// which are refused with which message, and what the accessors derive.
#include "features/inspirations/domain/inspiration_entities.h"

#include "core/error/data_format_exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace {

// Feeds hand-built JSON to the strict readers and compares the message and operation of a refusal,
// or the values read. Each builder returns an object that its reader accepts, and with() and
// without() change one key of it, so a refusal can be put down to that key. failureOf() turns the
// exception into a pair that the case tables can compare. A reader stops at its first fault, so
// rows with two faults fix the order of the checks.
Json tagJson() { return Json{{"tagId", "t1"}, {"name", "Work"}, {"version", 0}, {"builtinCode", nullptr}}; }

// Carries neither pinnedAt nor deletedAt, so a case that needs one adds it, and the plain object
// reads as unpinned and not deleted.
Json recordJson() {
    return Json{{"inspirationId", "r1"}, {"version", 2},       {"title", "T"},
                {"content", "body"},     {"recordedAt", 1000}, {"tags", Json::array({tagJson()})}};
}

// Passes every check of the metadata reader and has analysis fully set up, so each row can break
// one thing. Its content limit of 5000 is also the highest that contentLimit() returns.
Json metadataJson() {
    return Json{{"maxContentCharacters", 5000},
                {"maxTitleCharacters", 80},
                {"maxTagsPerRecord", 5},
                {"maxTagNameCharacters", 12},
                {"maxCustomTags", 20},
                {"characterCounting", "UNICODE_CODE_POINTS"},
                {"tagFilterMode", "ALL"},
                {"pinningSupported", true},
                {"analysis", {{"analysisEnabled", true}, {"configured", true}, {"agent", {{"agentCode", "muse"}}}}}};
}

// Meets all the conditions for continuing: it succeeded, is not deleted and names an agent. The
// rows below take these away one at a time.
Json discussionJson() {
    return Json{{"conversationId", "c1"}, {"inspirationId", "r1"},      {"requestId", "q1"},
                {"sourceVersion", 2},     {"agentCode", "muse"},        {"initialStatus", "SUCCEEDED"},
                {"deleted", false},       {"initialInvocationId", "i1"}};
}

// Works on its own copy, so the object passed in stays as it was. The key is replaced if present
// and added if not, and calls can be nested to change two keys.
Json with(Json object, const char* key, Json value) {
    object[key] = std::move(value);
    return object;
}

// Erasing a key that is not there does nothing, so a misspelt key would leave the object valid and
// the row would fail.
Json without(Json object, const char* key) {
    object.erase(key);
    return object;
}

// The message and operation a read fails with, or "" when it passes.
std::pair<QString, std::optional<DataOperation>> failureOf(const std::function<void()>& read) {
    // Only DataFormatException becomes a result. Any other exception leaves the helper and fails
    // the test that called it.
    try {
        read();
    } catch (const DataFormatException& error) {
        return {error.message(), error.operation()};
    }
    return {QString(), std::nullopt};
}

// These are compared with the readers' messages character for character. invalidId also answers an
// empty or missing tag name, and unknownRules answers a rule field that is missing as well as one
// with another value.
const QString invalidNumber = QStringLiteral("灵感响应中的数值无效");
const QString invalidId = QStringLiteral("灵感响应中的标识无效");
const QString unknownRules = QStringLiteral("灵感规则已更新，请更新客户端");

TEST(InspirationEntities, RecordConstructionChecksInOrder) {
    struct Case {
        const char* name;
        Json value;
        QString message;
        std::optional<DataOperation> operation;
    };
    // An empty message means the value is accepted. Wrong shapes are reported as apiObject or
    // apiList, wrong fields as inspirationRecord. The rows with two faults show that the id is
    // checked before the version and the content before the tags. Content may be missing only when
    // the record is deleted; a preview never replaces it. Construction checks only that tags is a
    // list and leaves its items for tags() to read.
    const Case cases[] = {
        {"valid", recordJson(), {}, std::nullopt},
        {"not an object", Json::array(), QStringLiteral("缺少对象数据"), DataOperation::apiObject},
        {"empty id", with(recordJson(), "inspirationId", ""), invalidId, DataOperation::inspirationRecord},
        {"numeric id", with(recordJson(), "inspirationId", 5), invalidId, DataOperation::inspirationRecord},
        {"version as text", with(recordJson(), "version", "3"), invalidNumber, DataOperation::inspirationRecord},
        {"negative version", with(recordJson(), "version", -1), invalidNumber, DataOperation::inspirationRecord},
        {"fractional version", with(recordJson(), "version", 2.5), invalidNumber, DataOperation::inspirationRecord},
        {"id before version", with(with(recordJson(), "version", -1), "inspirationId", ""), invalidId,
         DataOperation::inspirationRecord},
        {"missing recordedAt", without(recordJson(), "recordedAt"), invalidNumber, DataOperation::inspirationRecord},
        {"list item", with(without(recordJson(), "content"), "preview", "b"),
         QStringLiteral("缺少灵感全文，不能使用列表摘要代替"), DataOperation::inspirationRecord},
        {"deleted without content", with(without(recordJson(), "content"), "deletedAt", 5), {}, std::nullopt},
        {"content before tags", without(without(recordJson(), "content"), "tags"),
         QStringLiteral("缺少灵感全文，不能使用列表摘要代替"), DataOperation::inspirationRecord},
        {"tags not a list", with(recordJson(), "tags", Json::object()), QStringLiteral("缺少列表数据"),
         DataOperation::apiList},
        {"bad tag read later", with(recordJson(), "tags", Json::array({Json{{"tagId", "x"}}})), {}, std::nullopt},
        {"pinnedAt null", with(recordJson(), "pinnedAt", nullptr), {}, std::nullopt},
        {"pinnedAt text", with(recordJson(), "pinnedAt", "5"), invalidNumber, DataOperation::inspirationRecord},
    };
    for (const Case& c : cases) {
        const auto [message, operation] = failureOf([&] { InspirationRecord::fromJson(c.value); });
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(operation, c.operation) << c.name;
    }
}

TEST(InspirationEntities, RecordAccessorsKeepTheObject) {
    // A key the reader does not know must survive, since json() is expected to give back the whole
    // object and not just the fields that were read.
    Json object = with(recordJson(), "extra", Json{{"kept", true}});
    const InspirationRecord record = InspirationRecord::fromJson(object);
    EXPECT_EQ(record.json(), object);
    EXPECT_EQ(record.id(), "r1");
    EXPECT_EQ(record.version(), 2);
    EXPECT_EQ(record.tags().at(0).name(), "Work");
    EXPECT_FALSE(record.deleted());

    struct PinCase {
        Json pinnedAt;  // null with `absent` false is a JSON null
        bool absent;
        bool pinned;
    };
    // A missing key and a JSON null both mean unpinned, while any number pins, even 0. A test of
    // the value for truth would get the 0 case wrong.
    for (const PinCase& c : {PinCase{nullptr, true, false}, PinCase{nullptr, false, false}, PinCase{0, false, true},
                             PinCase{99, false, true}}) {
        // The absent case ignores the pinnedAt of its row and relies on recordJson() having no
        // such key.
        const Json value = c.absent ? recordJson() : with(recordJson(), "pinnedAt", c.pinnedAt);
        EXPECT_EQ(InspirationRecord::fromJson(value).pinned(), c.pinned) << value.dump();
    }

    // The tag has an id and a version but no name. The record is still built, and the fault
    // appears only when tags() reads the item.
    const InspirationRecord badTag =
        InspirationRecord::fromJson(with(recordJson(), "tags", Json::array({Json{{"tagId", "x"}, {"version", 1}}})));
    EXPECT_EQ(failureOf([&] { badTag.tags(); }).first, invalidId);
}

TEST(InspirationEntities, TagsAndBuiltinCodes) {
    struct Case {
        const char* name;
        Json value;
        QString message;
    };
    // The name follows the same rule as an id: empty and missing are both refused with invalidId.
    // The version must be a number, and 0 is accepted.
    const Case cases[] = {
        {"valid", tagJson(), {}},
        {"empty name", with(tagJson(), "name", ""), invalidId},
        {"missing name", without(tagJson(), "name"), invalidId},
        {"version text", with(tagJson(), "version", "1"), invalidNumber},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf([&] { InspirationTag::fromJson(c.value); }).first, c.message) << c.name;
    }
    // A null builtinCode and a missing one both stand for a tag that is not built in; neither is a
    // fault.
    EXPECT_FALSE(InspirationTag::fromJson(tagJson()).builtin());
    EXPECT_EQ(InspirationTag::fromJson(with(tagJson(), "builtinCode", "IMPORTANT")).builtinCode(), "IMPORTANT");
    EXPECT_TRUE(InspirationTag::fromJson(without(tagJson(), "builtinCode")).builtinCode() == std::nullopt);
}

TEST(InspirationEntities, MetadataRulesAndLimits) {
    struct Case {
        const char* name;
        Json value;
        QString message;
        std::optional<DataOperation> operation;
    };
    // The row with two faults expects invalidNumber, so the numeric limits are read before the
    // rule fields. A missing rule field is treated like an unknown one: the client must not go on
    // under rules it cannot name.
    const Case cases[] = {
        {"valid", metadataJson(), {}, std::nullopt},
        {"missing custom tags before wrong filter mode",
         with(without(metadataJson(), "maxCustomTags"), "tagFilterMode", "ANY"), invalidNumber,
         DataOperation::inspirationRecord},
        {"fractional title limit", with(metadataJson(), "maxTitleCharacters", 1.5), invalidNumber,
         DataOperation::inspirationRecord},
        {"other counting", with(metadataJson(), "characterCounting", "UTF16"), unknownRules,
         DataOperation::inspirationRecord},
        {"missing counting", without(metadataJson(), "characterCounting"), unknownRules,
         DataOperation::inspirationRecord},
        {"other filter mode", with(metadataJson(), "tagFilterMode", "ANY"), unknownRules,
         DataOperation::inspirationRecord},
        {"missing filter mode", without(metadataJson(), "tagFilterMode"), unknownRules,
         DataOperation::inspirationRecord},
        {"analysis not an object", with(metadataJson(), "analysis", true), QStringLiteral("缺少对象数据"),
         DataOperation::apiObject},
    };
    for (const Case& c : cases) {
        const auto [message, operation] = failureOf([&] { InspirationMetadata::fromJson(c.value); });
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(operation, c.operation) << c.name;
    }

    struct LimitCase {
        qint64 stored;
        qint64 limit;
    };
    // The limit is held between 1 and 5000 whatever the service sends: 0 becomes 1, and 5001 and
    // 8000 become 5000. An out-of-range limit is corrected here and not refused.
    for (const LimitCase& c :
         {LimitCase{0, 1}, LimitCase{1, 1}, LimitCase{5000, 5000}, LimitCase{5001, 5000}, LimitCase{8000, 5000}}) {
        EXPECT_EQ(InspirationMetadata::fromJson(with(metadataJson(), "maxContentCharacters", c.stored)).contentLimit(),
                  c.limit);
    }

    struct AnalysisCase {
        const char* name;
        Json analysis;
        bool enabled;
    };
    // Enabled takes three things: both flags as JSON true, and an agent. The text "true" and the
    // number 1 do not pass as flags, and they turn analysis off without refusing the metadata.
    const AnalysisCase analyses[] = {
        {"all set", metadataJson()["analysis"], true},
        {"agent null", {{"analysisEnabled", true}, {"configured", true}, {"agent", nullptr}}, false},
        {"not configured", {{"analysisEnabled", true}, {"configured", "true"}, {"agent", {{"agentCode", "a"}}}}, false},
        {"disabled", {{"analysisEnabled", 1}, {"configured", true}, {"agent", {{"agentCode", "a"}}}}, false},
    };
    for (const AnalysisCase& c : analyses) {
        const InspirationMetadata metadata =
            InspirationMetadata::fromJson(with(metadataJson(), "analysis", c.analysis));
        EXPECT_EQ(metadata.analysisEnabled(), c.enabled) << c.name;
        // The agent is read independently of the flags, so a disabled row still has one. Every row
        // must contain the "agent" key, because indexing a const object by a missing key is
        // undefined.
        EXPECT_EQ(metadata.agent().has_value(), !c.analysis["agent"].is_null()) << c.name;
    }
    EXPECT_EQ(InspirationMetadata::fromJson(metadataJson()).agent()->agentCode, "muse");
    // The text "true" reads as not supported. Unlike the numeric limits, a flag of the wrong type
    // does not make the reader refuse.
    EXPECT_FALSE(InspirationMetadata::fromJson(with(metadataJson(), "pinningSupported", "true")).pinningSupported());
}

TEST(InspirationEntities, DiscussionsAndWhetherTheyContinue) {
    struct Case {
        const char* name;
        Json value;
        QString message;
        QString status;
        bool canContinue;
    };
    // Continuing needs a SUCCEEDED status, an agent and a discussion that is not deleted; losing
    // any one gives false. A missing status is accepted and reads as UNKNOWN. In the refused rows
    // the last two fields are only fillers.
    const Case cases[] = {
        {"succeeded", discussionJson(), {}, QStringLiteral("SUCCEEDED"), true},
        {"no status", without(discussionJson(), "initialStatus"), {}, QStringLiteral("UNKNOWN"), false},
        {"deleted", with(discussionJson(), "deleted", true), {}, QStringLiteral("SUCCEEDED"), false},
        {"no agent", with(discussionJson(), "agentCode", nullptr), {}, QStringLiteral("SUCCEEDED"), false},
        {"failed", with(discussionJson(), "initialStatus", "FAILED"), {}, QStringLiteral("FAILED"), false},
        {"empty request id", with(discussionJson(), "requestId", ""), invalidId, {}, false},
        {"source version text", with(discussionJson(), "sourceVersion", "2"), invalidNumber, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf([&] { InspirationDiscussion::fromJson(c.value); }).first, c.message) << c.name;
        // A refused value would throw again outside failureOf(), so the accessors are checked only
        // for rows that are expected to pass.
        if (c.message.isEmpty()) {
            const InspirationDiscussion discussion = InspirationDiscussion::fromJson(c.value);
            EXPECT_EQ(discussion.status(), c.status) << c.name;
            EXPECT_EQ(discussion.canContinue(), c.canContinue) << c.name;
        }
    }
}

}  // namespace
}  // namespace verdane
