/*
 * Pins the JSON form of the request and response entities: which keys toJson writes and in what
 * order, what fromJson converts, and which error it raises otherwise. A test fills an object or
 * parses a literal, converts it, and compares complete key lists, dumps or whole objects. The
 * create-action tests start from one valid sample and bend single fields, so a failure points at
 * that field. The tests share helpers but no state, so they can run in any order.
 */
#include "features/verdane/domain/entities/verdane_requests.h"

#include "core/error/platform_errors.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane::domain {
namespace {

// Returns the keys in iteration order, so comparing the result with a vector checks order as well
// as membership. The expected lists are not alphabetical ("title" before "description"), so a Json
// type that sorts its keys would fail here.
std::vector<std::string> requestKeys(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

// Sets four fields and leaves the rest at their defaults. The local image path is there to show
// that toJson leaves it out, as no expected key list contains it.
CreateActionRequest sampleCreateRequest() {
    CreateActionRequest request;
    request.localImagePaths = {QStringLiteral("/tmp/a.png")};
    request.title = QStringLiteral("Helped");
    request.type = ActionType::negative;
    request.seedIds = {3};
    return request;
}

TEST(CreateActionRequestTest, KeysFollowWhatTheClientHasDecided) {
    const std::vector<std::string> always{
        "title",      "description", "type",       "actionRank",    "seedIds",           "customSeedIds",
        "goalIds",    "imageNames",  "pluginName", "pluginContent", "seedPartnerUserId", "seedPartnerPermission",
        "seedPartner"};
    const Json bare = sampleCreateRequest().toJson();
    EXPECT_EQ(requestKeys(bare), always);
    EXPECT_TRUE(bare["pluginContent"].is_null());

    // Deciding the id and the creation time puts two keys in front of the same thirteen. The time
    // travels as a number that keeps its milliseconds, hence the odd 123 at the end.
    const CreateActionRequest decided = sampleCreateRequest().copyWith([](CreateActionRequest& r) {
        r.actionId = QStringLiteral("id-1");
        r.createdAt = QDateTime::fromMSecsSinceEpoch(1750000000123);
    });
    std::vector<std::string> withIds{"actionId", "createdAt"};
    withIds.insert(withIds.end(), always.begin(), always.end());
    EXPECT_EQ(requestKeys(decided.toJson()), withIds);
    EXPECT_EQ(decided.toJson()["createdAt"], 1750000000123);
}

TEST(CreateActionRequestTest, PluginContentTravelsAsTextAndStoredDraftsReadBack) {
    CreateActionRequest request = sampleCreateRequest();
    request.pluginContent = Json::parse(R"({"z":1,"a":{"b":[true]}})");
    const Json body = request.toJson();
    // Asserted rather than expected, because get<std::string>() on another JSON type would throw.
    // The text must also keep "z" before "a".
    ASSERT_TRUE(body["pluginContent"].is_string());
    EXPECT_EQ(body["pluginContent"].get<std::string>(), R"({"z":1,"a":{"b":[true]}})");

    // A stored draft is the request body plus its local paths. Without adding them back, the
    // reread request would have an empty list and differ from the original.
    Json stored = body;
    stored["localImagePaths"] = Json::array({"/tmp/a.png"});
    EXPECT_EQ(CreateActionRequest::fromJson(stored), request);
}

TEST(CreateActionRequestTest, StrictReaderRefusesWhatTheClientNeverWrites) {
    // Each row replaces one key of a valid body. The error is compared as a prefix, so "TypeError:
    // " pins the kind and leaves the rest of the message free. In seedIdsMissing the key is
    // present with a null value, not erased.
    const struct {
        const char* name;
        const char* key;
        Json value;
        const char* error;
    } cases[] = {
        {"titleNumber", "title", 5, "TypeError: "},
        {"unknownType", "type", "GOOD", "Invalid argument(s): Invalid action type: \"GOOD\""},
        {"seedIdText", "seedIds", Json::array({"3"}), "TypeError: "},
        {"seedIdsMissing", "seedIds", nullptr, "TypeError: "},
        {"goalIdNumber", "goalIds", Json::array({4}), "TypeError: "},
    };
    for (const auto& c : cases) {
        Json body = sampleCreateRequest().toJson();
        body[c.key] = c.value;
        // ADD_FAILURE is reached when nothing was thrown, and the loop still goes on to the next
        // case. An exception that is not a TextFormError escapes the catch and fails the test.
        try {
            CreateActionRequest::fromJson(body);
            ADD_FAILURE() << c.name;
        } catch (const TextFormError& error) {
            EXPECT_TRUE(error.toString().startsWith(QString::fromUtf8(c.error)))
                << c.name << ": " << error.toString().toStdString();
        }
    }
    // The reader is not strict about everything: a lower-case type is accepted, and a fractional
    // rank is cut, so 2.7 reads as 2 where rounding would give 3.
    Json lowerType = sampleCreateRequest().toJson();
    lowerType["type"] = "neutral";
    lowerType["actionRank"] = 2.7;
    const CreateActionRequest read = CreateActionRequest::fromJson(lowerType);
    EXPECT_EQ(read.type, ActionType::neutral);
    EXPECT_EQ(read.actionRank, 2);
    EXPECT_TRUE(read.localImagePaths.isEmpty());
}

TEST(UpdateActionRequestTest, AlwaysTheSameFourteenKeysWithoutPluginData) {
    UpdateActionRequest request;
    request.localImagePaths = QStringList{QStringLiteral("/tmp/x.png")};
    request.actionId = QStringLiteral("a1");
    request.title = QStringLiteral("t");
    request.pluginName = QStringLiteral("p");
    // Plugin content is set here, yet the body must carry the key with null. Unlike in the create
    // request, actionId is part of the fixed key list.
    request.pluginContent = Json::parse(R"({"k":1})");
    const Json body = request.toJson();
    EXPECT_EQ(requestKeys(body),
              (std::vector<std::string>{"actionId", "title", "description", "type", "actionRank", "seedIds",
                                        "customSeedIds", "goalIds", "imageNames", "pluginName", "pluginContent",
                                        "seedPartnerUserId", "seedPartnerPermission", "seedPartner"}));
    EXPECT_TRUE(body["pluginContent"].is_null());
    EXPECT_TRUE(body["description"].is_null());
}

TEST(CreateCommitmentRequestTest, WritesOnlyDecidedKeys) {
    CreateCommitmentRequest request;
    request.deadlineAt = QDateTime::fromMSecsSinceEpoch(1750000000000);
    request.actionId = QStringLiteral("a1");
    request.content = QStringLiteral("walk");
    EXPECT_EQ(requestKeys(request.toJson()), (std::vector<std::string>{"deadlineAt", "actionId", "content"}));

    // actionId is written even when unset, as null, while deadlineAt, commitmentId and timeFrame
    // appear only once they have a value.
    CreateCommitmentRequest independent;
    independent.content = QStringLiteral("x");
    independent.timeFrame = 24;
    independent.commitmentId = QStringLiteral("c1");
    const Json body = independent.toJson();
    EXPECT_EQ(requestKeys(body), (std::vector<std::string>{"commitmentId", "actionId", "content", "timeFrame"}));
    EXPECT_TRUE(body["actionId"].is_null());
    EXPECT_EQ(CreateCommitmentRequest::fromJson(body), independent);
    // Text is refused as a timeFrame here, although CreateCommitmentResponse accepts "90" for its
    // own.
    EXPECT_THROW(CreateCommitmentRequest::fromJson(Json::parse(R"({"content":"x","timeFrame":"2"})")), TypeError);
}

TEST(ActionsPageDataTest, LenientNumbersButNoPartialPage) {
    const Json good = Json::parse(R"({"items":[{"actionId":1,"userId":"u","title":"t","timestamp":1,"type":"POSITIVE"}],
                                      "currentPage":"2","totalPages":3.0,"totalItems":41})");
    const ActionsPageData page = ActionsPageData::fromJson(good);
    EXPECT_EQ(page.currentPage, 2);
    EXPECT_EQ(page.totalPages, 3);
    EXPECT_EQ(page.totalItems, 41);
    ASSERT_EQ(page.actions.size(), 1);
    EXPECT_EQ(page.actions.front().id, QStringLiteral("1"));

    // The added item has no timestamp. One unreadable item must fail the whole page instead of
    // being dropped from it.
    Json oneBad = good;
    oneBad["items"].push_back(Json::parse(R"({"actionId":"2","userId":"u","title":"t","type":"POSITIVE"})"));
    EXPECT_ANY_THROW(ActionsPageData::fromJson(oneBad));
    Json noCount = good;
    noCount.erase("totalItems");
    EXPECT_THROW(ActionsPageData::fromJson(noCount), ArgumentError);
    EXPECT_THROW(ActionsPageData::fromJson(Json::parse(R"({"items":{},"currentPage":1,"totalPages":1,
                                                           "totalItems":0})")),
                 TypeError);
}

TEST(CreateResponsesTest, ReadLenientlyAndRequireEveryField) {
    const CreateActionResponse action =
        CreateActionResponse::fromJson(Json::parse(R"({"actionId":9,"timestamp":"1750000000000"})"));
    EXPECT_EQ(action.actionId, QStringLiteral("9"));
    EXPECT_EQ(action.toJson().dump(), R"({"actionId":"9","timestamp":1750000000000})");
    const CreateCommitmentResponse commitment =
        CreateCommitmentResponse::fromJson(Json::parse(R"({"commitmentId":"c","deadline":5,"timeFrame":"90"})"));
    EXPECT_EQ(commitment.timeFrame, 90);
    EXPECT_EQ(commitment.toJson().dump(), R"({"commitmentId":"c","deadline":5,"timeFrame":90})");
    // An absent field raises ArgumentError, the same kind as the page's missing totalItems.
    EXPECT_THROW(CreateCommitmentResponse::fromJson(Json::parse(R"({"commitmentId":"c","deadline":5})")),
                 ArgumentError);
}

}  // namespace
}  // namespace verdane::domain
