// The two request journals over a real preferences file: keys per server and
// account, the strict read that leaves a damaged list alone, the limit, the
// legacy list and its claims, and the scenario journal.
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "features/agent_center/infrastructure/ai_pending_request_store.h"
#include "features/agent_plugins/infrastructure/ai_pending_scenario_request_store.h"
#include "tests/support/async.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

const QString kBase = QStringLiteral("https://a.example/api");

// Each test gets its own folder and preferences file, so lists and claims written by one test
// cannot reach another. Within a test the journals share one storage object.
class AiJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        storage = std::make_shared<SharedPreferencesStorageService>(
            await(PreferencesStore::open(folder.filePath("prefs.json"))));
    }
    // Every call builds a new store, so an entry that one statement writes and the next one finds
    // has gone through the storage and not through a member of the journal. An empty user stands
    // for a guest.
    AiPendingRequestStore journal(std::optional<QString> user = QStringLiteral("u1"), QString base = kBase) {
        return AiPendingRequestStore(storage, std::move(user), std::move(base));
    }
    static PendingAiChatRequest request(QString id, qint64 minute = 0, std::optional<QString> conversation = {}) {
        // The spaces around the message are there to show that it is kept untrimmed. The minute
        // moves a fixed start time, 60000 ms for each step, which gives the entries of a test
        // distinct times.
        return {.requestId = std::move(id),
                .agentCode = QStringLiteral("coach"),
                .message = QStringLiteral(" hello "),
                .conversationId = std::move(conversation),
                .createdAt = QDateTime::fromMSecsSinceEpoch(1767225600000 + minute * 60000, Qt::UTC)};
    }
    // An absent key and an empty list look the same here.
    QStringList stored(const QString& key) { return await(storage->get<QStringList>(key)).value_or(QStringList{}); }

    // Declared before the storage and so destroyed after it: the folder is removed only once the
    // fixture has let go of the storage.
    QTemporaryDir folder;
    std::shared_ptr<StorageService> storage;
};

TEST_F(AiJournalTest, KeysNameTheServerAndTheAccount) {
    // The key holds a JSON array, so a guest is a bare null and stays apart from an account whose
    // id is the text "null".
    EXPECT_EQ(journal().key(), R"(ai.chat.pending.v2:["https://a.example/api","u1"])");
    EXPECT_EQ(journal(std::nullopt).key(), R"(ai.chat.pending.v2:["https://a.example/api",null])");
    // The legacy key names the account but no server. That is why its entries need a separate
    // record of the server each one belongs to, kept under claimsKey().
    EXPECT_EQ(journal().legacyKey(), "user_u1_pending_ai_chat_requests_v1");
    EXPECT_EQ(journal(std::nullopt).legacyKey(), "guest_pending_ai_chat_requests_v1");
    EXPECT_EQ(journal(std::nullopt).claimsKey(), "guest_pending_ai_chat_requests_v1:verified_origins");
}

TEST_F(AiJournalTest, EntriesRoundTripAndFindMatchesTheConversationExactly) {
    PendingAiChatRequest withCourse = request("r2", 1, QStringLiteral("c1"));
    withCourse.courseAgentId = 20;
    withCourse.courseQuoteId = QStringLiteral("q1");
    // Zero is a valid accepted charge and must survive as a value, not turn into an absent one;
    // only a negative charge counts as damage.
    withCourse.maximumAcceptedCharge = 0;
    withCourse.contextReferences = QList<AiContextReference>{{QStringLiteral("actions"), QStringLiteral("a1")}};
    await(journal().upsert(request("r1")));
    await(journal().upsert(withCourse));
    // Both entries have the same agent. An empty conversation has to match only the entry that has
    // none; read as "any conversation" it could give r2.
    EXPECT_EQ(await(journal().find(QStringLiteral("coach"), std::nullopt))->requestId, "r1");
    const auto found = await(journal().find(QStringLiteral("coach"), QStringLiteral("c1")));
    ASSERT_TRUE(found);
    // Comparing the JSON forms covers all the fields that are written, the course and context
    // members included.
    EXPECT_EQ(found->toJson(), withCourse.toJson());
    EXPECT_EQ(found->message, " hello ");
    EXPECT_FALSE(await(journal().find(QStringLiteral("coach"), QStringLiteral("c2"))));
    // Sixteen characters reach exactly to the end of the id: {"requestId":" takes fourteen and r2
    // the other two.
    EXPECT_EQ(stored(journal().key()).front().left(16), R"({"requestId":"r2)") << "newest first";
    EXPECT_TRUE(stored(journal(QStringLiteral("u1"), QStringLiteral("https://b.example/api")).key()).isEmpty());
}

TEST_F(AiJournalTest, TheTwentyFirstRequestIsRefusedAndReplacingStaysAllowed) {
    // The ids r0 to r19 fill the list to its limit of 20.
    for (int i = 0; i < 20; ++i) {
        await(journal().upsert(request(QStringLiteral("r%1").arg(i), i)));
    }
    // Kept to prove that the refused write neither drops an old entry to make room nor changes the
    // order.
    const QStringList before = stored(journal().key());
    try {
        await(journal().upsert(request(QStringLiteral("r20"), 30)));
        FAIL() << "a 21st entry was stored";
    } catch (const CacheException& error) {
        EXPECT_EQ(error.message(), "待确认的聊天请求已满，请先恢复已有请求。原稿已保留。");
    }
    EXPECT_EQ(stored(journal().key()), before);
    // r3 is already listed, so this write replaces it and the count stays 20. A limit that looked
    // at the count alone would refuse to update a full list.
    PendingAiChatRequest updated = request(QStringLiteral("r3"), 3).copyWith(QStringLiteral("c9"), QStringLiteral("i9"));
    await(journal().upsert(updated));
    EXPECT_EQ(await(journal().find(QStringLiteral("coach"), QStringLiteral("c9")))->invocationId, "i9");
    await(journal().remove(QStringLiteral("r3")));
    await(journal().remove(QStringLiteral("absent")));
    // Twenty less r3; removing an id that is not there is no failure and takes nothing else away.
    EXPECT_EQ(stored(journal().key()).size(), 19);
}

TEST_F(AiJournalTest, ADamagedListFailsEveryOperationAndStaysAsItWas) {
    struct Case {
        const char* name;
        QString entry;
        QString message;
    };
    const QString good = json::dump(request("ok").toJson());
    // The course agent, the quote and the charge are valid only together: the agent must not be 0,
    // the charge must be present and not negative. The blank message row shows that two spaces
    // count as no text.
    const Case cases[] = {
        {"not an object", "[1]", "本机待确认请求无法读取；原文件已保留"},
        {"blank message",
         R"({"requestId":"r","agentCode":"a","message":"  ","createdAt":"2026-01-01T00:00:00.000Z"})",
         "本机待确认请求不完整；原文件已保留"},
        {"time that is no date", R"({"requestId":"r","agentCode":"a","message":"m","createdAt":"soon"})",
         "本机待确认请求不完整；原文件已保留"},
        {"quote without charge",
         R"({"requestId":"r","agentCode":"a","message":"m","createdAt":"2026-01-01T00:00:00.000Z","courseAgentId":2,"courseQuoteId":"q"})",
         "课程费用确认不完整；原文件已保留"},
        {"course agent 0",
         R"({"requestId":"r","agentCode":"a","message":"m","createdAt":"2026-01-01T00:00:00.000Z","courseAgentId":0,"courseQuoteId":"q","maximumAcceptedCharge":1})",
         "课程费用确认不完整；原文件已保留"},
        {"negative charge",
         R"({"requestId":"r","agentCode":"a","message":"m","createdAt":"2026-01-01T00:00:00.000Z","courseAgentId":2,"courseQuoteId":"q","maximumAcceptedCharge":-1})",
         "课程费用确认不完整；原文件已保留"},
    };
    for (const Case& c : cases) {
        // The good entry stands first and is the very one that find and remove ask for. A reader
        // that stopped at the first match or skipped bad entries would succeed here, so each
        // operation must read the whole list before it acts.
        const QStringList damaged{good, c.entry};
        await(storage->set(journal().key(), damaged));
        for (int operation = 0; operation < 3; ++operation) {
            try {
                if (operation == 0) {
                    await(journal().find(QStringLiteral("coach"), std::nullopt));
                } else if (operation == 1) {
                    await(journal().upsert(request("new")));
                } else {
                    await(journal().remove(QStringLiteral("ok")));
                }
                // ADD_FAILURE lets the loop go on, so one run reports all operations and rows that
                // fail.
                ADD_FAILURE() << c.name << " passed operation " << operation;
            } catch (const FormatException& error) {
                EXPECT_EQ(error.message(), c.message) << c.name;
            }
        }
        // Checked after all three operations: the damaged text is still there, beside the good
        // entry and in the same order.
        EXPECT_EQ(stored(journal().key()), damaged) << c.name;
    }
}

TEST_F(AiJournalTest, LegacyEntriesAreAdoptedOnlyOnceTheServerConfirmsThem) {
    // The legacy list holds old (conversation c1) and dup (no conversation), while the current
    // list holds a dup that has moved on to c2.
    await(storage->set(journal().legacyKey(),
                       QStringList{json::dump(request("old", 0, QStringLiteral("c1")).toJson()),
                                   json::dump(request("dup", 1).toJson())}));
    await(storage->set(journal().key(),
                       QStringList{json::dump(request("dup", 2).copyWith(QStringLiteral("c2"), std::nullopt).toJson())}));
    // The current entry hides the legacy one of the same id.
    EXPECT_FALSE(await(journal().find(QStringLiteral("coach"), std::nullopt)));
    // An unclaimed legacy entry can be found before any server has confirmed it; only writing to
    // it is refused.
    EXPECT_EQ(await(journal().find(QStringLiteral("coach"), QStringLiteral("c1")))->requestId, "old");
    try {
        await(journal().upsert(request("old", 5, QStringLiteral("c1"))));
        FAIL() << "an unverified legacy id was re-journalled";
    } catch (const CacheException& error) {
        EXPECT_EQ(error.message(), "旧请求的原环境尚未核实，原稿已保留，请先查询原请求或联系技术支持。");
    }
    // Another server sees the legacy entries too, until they are claimed.
    EXPECT_TRUE(await(journal(QStringLiteral("u1"), QStringLiteral("https://b.example/api"))
                          .find(QStringLiteral("coach"), QStringLiteral("c1"))));

    // Confirming does two things: it copies the entry into the current list, which grows from dup
    // alone to two entries, and it notes under the id which server the entry belongs to.
    await(journal().confirmEnvironment(QStringLiteral("old"), QStringLiteral("coach")));
    EXPECT_EQ(await(storage->get<QString>(journal().claimsKey())), R"({"old":"https://a.example/api"})");
    EXPECT_EQ(stored(journal().key()).size(), 2);
    // Once claimed, the entry is the current list's and may be updated.
    await(journal().upsert(request("old", 5, QStringLiteral("c1"))));
    // This takes old out of the current list only. The claim stays, and it is what keeps the
    // untouched legacy copy from being merged in again by the next find.
    await(journal().remove(QStringLiteral("old")));
    EXPECT_FALSE(await(journal().find(QStringLiteral("coach"), QStringLiteral("c1")))) << "claimed: no longer merged";
    EXPECT_EQ(stored(journal().legacyKey()).size(), 2) << "the legacy list is never rewritten";

    // Valid JSON, but an array where an object of ids and servers is expected. The claims are read
    // as strictly as the lists: find throws although both lists are sound.
    await(storage->set(journal().claimsKey(), QStringLiteral("[1]")));
    EXPECT_THROW(await(journal().find(QStringLiteral("coach"), std::nullopt)), FormatException);
}

TEST_F(AiJournalTest, TheScenarioJournalSkipsDamageRefusesPastTwentyAndKeepsItsServer) {
    // Unlike the chat journal's key, this one has no server in it, so stores for two servers share
    // one list and each record has to be matched against its server.
    AiPendingScenarioRequestStore scenarios(storage, QStringLiteral("u1"), kBase);
    EXPECT_EQ(scenarios.key(), "user_u1_pending_ai_scenario_requests_v1");
    // One entry is no JSON, the other has a blank id. The chat journal would throw on such a list;
    // this one passes over them.
    await(storage->set(scenarios.key(), QStringList{"not json", R"({"requestId":"","scenarioKey":"x"})"}));
    const auto record = [](QString id, std::optional<QString> input, qint64 minute) {
        return PendingAiScenarioRequest{.requestId = std::move(id),
                                        .scenarioKey = QStringLiteral("action-record-draft"),
                                        .input = std::move(input),
                                        .createdAt = QDateTime::fromMSecsSinceEpoch(minute * 60000, Qt::UTC)};
    };
    await(scenarios.upsert(record("a", QStringLiteral("walk"), 1)));
    EXPECT_EQ(stored(scenarios.key()).size(), 1) << "damaged entries vanish at the next write";
    EXPECT_EQ(await(scenarios.find(QStringLiteral("action-record-draft"), QStringLiteral("walk")))->requestId, "a");
    // A record with an input does not answer a search without one.
    EXPECT_FALSE(await(scenarios.find(QStringLiteral("action-record-draft"), std::nullopt)));
    AiPendingScenarioRequestStore elsewhere(storage, QStringLiteral("u1"), QStringLiteral("https://b.example/api"));
    EXPECT_FALSE(await(elsewhere.find(QStringLiteral("action-record-draft"), QStringLiteral("walk"))))
        << "a record is resent only to its own server";
    // With "a" these nineteen make twenty. They share scenario and input, yet all are kept,
    // because records are told apart by request id.
    for (int i = 0; i < 19; ++i) {
        await(scenarios.upsert(record(QStringLiteral("n%1").arg(i), std::nullopt, 10 + i)));
    }
    EXPECT_THROW(await(scenarios.upsert(record("late", std::nullopt, 99))), CacheException)
        << "an open, maybe paid request is never dropped silently";
    EXPECT_EQ(stored(scenarios.key()).size(), 20);
    // Removing works on a full list too and takes away the record found earlier.
    await(scenarios.remove(QStringLiteral("a")));
    EXPECT_FALSE(await(scenarios.find(QStringLiteral("action-record-draft"), QStringLiteral("walk"))));
}

}  // namespace
}  // namespace verdane::test
