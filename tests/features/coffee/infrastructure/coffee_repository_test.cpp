// The coffee review's repository against the test service and the account's
// documents: the selection rule, the business day, preparation, sending with
// its status machine and recovery, and the history with legacy summaries.
#include "core/database/app_database.h"
#include "core/database/database_provider.h"
#include "features/coffee/application/coffee_providers.h"
#include "features/coffee/infrastructure/coffee_repository.h"
#include "features/offline_records/application/offline_providers.h"
#include "core/database/account_document_store.h"
#include "core/network/api/user_api_exception.h"
#include "tests/features/agent_center/agent_center_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// These tests follow a request through its life: prepare() stores a PREPARED document with a fixed
// body, send() streams its later states, and history() lists stored requests together with old
// summary rows. Repository, document store and database come from one container, so a test can
// change stored data directly and then see how the repository reacts. An answer set with plan()
// has to be in place before send(). Counting the posts shows when a send stayed local.
class CoffeeRepositoryTest : public AgentCenterTest {
protected:
    std::shared_ptr<CoffeeRepository> repository() { return container().read(coffeeRepositoryProvider); }
    // Every document the stream emits, and its error when it ends with one.
    std::vector<Json> sent(const Json& document, QString* failure = nullptr) {
        // The stream is pulled item by item until it yields an empty optional or throws. What came
        // before an error is still returned, so a test can check both the last state and the
        // message.
        auto stream = repository()->send(document);
        std::vector<Json> items;
        try {
            while (const std::optional<Json> item = await(stream->next())) {
                items.push_back(*item);
            }
        } catch (const UserApiException& error) {
            // Without the pointer a UserApiException is dropped silently, so a test that expects a
            // refusal has to pass one. Other exception types are not caught and fail the test.
            if (failure) {
                *failure = error.message();
            }
        }
        return items;
    }
    void legacyRow(const QString& actionId, const QString& text) {
        const auto database = container().read(databaseProvider);
        // The analysis goes in first because the mapping row, which ties it to the action id,
        // needs the id this insert returns.
        const qint64 id = await(database->insert(
            database->actionLlmAnalysesTable(),
            ActionLlmAnalysesTableCompanion::insert("daily_summary", "", text, "unknown", 0, 0)));
        await(database->insert(database->actionLlmAnalysesMapTable(),
                               ActionLlmAnalysesMapTableCompanion::insert(actionId, id)));
    }
};

TEST(CoffeeRules, SelectionAndBusinessDay) {
    // True only for a refusal with exactly this message; one with another text counts as not
    // refused.
    const auto refused = [](std::optional<QStringList> selection) {
        try {
            CoffeeRepository::validateSelection(selection);
            return false;
        } catch (const UserApiException& error) {
            return error.message() == QStringLiteral("请选择 1～500 条不同的行为；不会自动截取或省略记录");
        }
    };
    QStringList many;
    for (int i = 0; i < 501; ++i) {
        many.append(QString::number(i));
    }
    // No selection at all is the Daily case and is valid, while an empty list is refused. The
    // checks below put the limit between 500 and 501 and refuse repeated or empty ids.
    EXPECT_FALSE(refused(std::nullopt));
    EXPECT_TRUE(refused(QStringList{}));
    EXPECT_TRUE(refused(many));
    EXPECT_FALSE(refused(many.mid(0, 500)));
    EXPECT_TRUE(refused(QStringList{"a", "a"}));
    EXPECT_TRUE(refused(QStringList{"a", ""}));
    // 2024-03-01 00:00 at UTC+8 is 2024-02-29 16:00 UTC.
    const qint64 start = 1709222400000;
    // The start of a day maps to itself, and so does its last millisecond, 86399999 later. One
    // millisecond before the start already belongs to the previous day.
    EXPECT_EQ(coffeeBusinessDay(start), start);
    EXPECT_EQ(coffeeBusinessDay(start + 86399999), start);
    EXPECT_EQ(coffeeBusinessDay(start - 1), start - 86400000);
}

TEST_F(CoffeeRepositoryTest, AProRequestIsRecordedStreamedAndSettled) {
    plan(Json{{"reply", "Kind and calm"}, {"chunkBytes", 7}});
    const Json prepared = await(repository()->prepare(QStringList{"a2", "a1"}, 1.0));
    EXPECT_EQ(prepared["status"], "PREPARED");
    // Compared as text because the member order, the form "1.0" and the order of the ids, a2
    // before a1, are all part of the body that is sent later.
    EXPECT_EQ(prepared["body"].dump(), R"({"requestId":")" + prepared["requestId"].get<std::string>() +
                                           R"(","maximumAcceptedCharge":1.0,"actionIds":["a2","a1"]})");
    const std::vector<Json> items = sent(prepared);
    // The checks below look at the first, the last and the last but one item, which takes at least
    // three to be distinct.
    ASSERT_GE(items.size(), 3u) << Json(items).dump();
    EXPECT_EQ(items.front()["status"], "SENDING");
    EXPECT_EQ(items.back()["status"], "SUCCEEDED");
    EXPECT_EQ(items.back()["result"]["output"], "Kind and calm");
    EXPECT_EQ(items[items.size() - 2]["partialText"], "Kind and calm");
    const RecordedRequest request = service().requests("POST", "/api/llm/agent/multiple-action-analysis").back();
    EXPECT_EQ(request.body.toStdString(), prepared["body"].dump()) << "the body byte for byte";
    // Sending the finished request again only recovers it.
    const std::vector<Json> again = sent(prepared);
    // The document passed in still says PREPARED, so its own status does not decide. One item and
    // an unchanged post count show that no second request was made.
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front()["status"], "SUCCEEDED");
    EXPECT_EQ(posts("/api/llm/agent/multiple-action-analysis"), 1);
}

TEST_F(CoffeeRepositoryTest, AChangedBodyIsRefusedAndNothingWritten) {
    const Json prepared = await(repository()->prepare(QStringList{"a1"}, 2.0));
    Json reordered = prepared;
    // The values are the same and only the member order differs, which is enough for a refusal. It
    // comes before any state is emitted and before anything is posted.
    reordered["body"] = Json{{"maximumAcceptedCharge", 2.0}, {"requestId", prepared["requestId"]}, {"actionIds", {"a1"}}};
    QString failure;
    EXPECT_TRUE(sent(reordered, &failure).empty());
    EXPECT_EQ(failure, "原请求内容不一致，请从分析记录恢复");
    EXPECT_EQ(posts("/api/llm/agent/multiple-action-analysis"), 0);
    EXPECT_THROW(await(repository()->prepare(std::nullopt, -1)), UserApiException);
}

// The refusal arrives in two steps: the stream first emits the document as NOT_FOUND with its
// error, then ends with an exception carrying the service's message.
TEST_F(CoffeeRepositoryTest, ADefiniteRefusalEndsAsNotFoundAndShowsItsReason) {
    plan(Json{{"status", 402}, {"body", R"({"code":402,"message":"点数不足","errorCode":"AI_INSUFFICIENT_BALANCE"})"}});
    const Json prepared = await(repository()->prepare(QStringList{"a1"}, 2.0));
    QString failure;
    const std::vector<Json> items = sent(prepared, &failure);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back()["status"], "NOT_FOUND");
    EXPECT_TRUE(items.back().contains("error"));
    EXPECT_EQ(failure, "点数不足");
}

TEST_F(CoffeeRepositoryTest, ADailyRequestOfAnEarlierDayIsNotSent) {
    const Json prepared = await(repository()->prepare(std::nullopt, 1.5));
    Json stored = prepared;
    stored["businessDay"] = coffeeBusinessDay(prepared["createdAt"].get<qint64>()) - 86400000;
    const auto store = container().read(accountDocumentStoreProvider);
    // The stored copy is moved back a day as well, so the store and the document passed to send()
    // agree on the earlier day.
    await(store->put(kCoffeeRequests, QString::fromStdString(prepared["requestId"].get<std::string>()), stored));
    QString failure;
    sent(stored, &failure);
    EXPECT_EQ(failure, "原 DAILY 请求未受理且日期已变化。请重新报价并确认今天的分析");
}

// Of the seven summaries only those for 20240301 and 20240229 may be listed. The others have seven
// digits, a letter in the date, another account's prefix, or a day that does not exist, 30
// February.
TEST_F(CoffeeRepositoryTest, HistoryListsOwnLegacySummariesNewestFirst) {
    legacyRow(QStringLiteral("user_u1::daily_20240301"), QStringLiteral("march"));
    legacyRow(QStringLiteral("user_u1::daily_2024030"), QStringLiteral("seven digits"));
    legacyRow(QStringLiteral("user_u1::daily_2024a301"), QStringLiteral("a letter"));
    legacyRow(QStringLiteral("user_u%1::daily_20240302"), QStringLiteral("another account"));
    legacyRow(QStringLiteral("user_u_1::daily_20240303"), QStringLiteral("another account too"));
    legacyRow(QStringLiteral("user_u1::daily_20240230"), QStringLiteral("no such day"));
    // A summary whose stored bytes are not UTF-8 reads with replacement characters, as text.
    legacyRow(QStringLiteral("user_u1::daily_20240229"), QStringLiteral("broken"));
    // The bytes 66 FF 6F are "f", a byte that is never valid in UTF-8, and "o". They are written
    // through SQL because text inserted as a QString would be encoded correctly.
    await(container().read(databaseProvider)
              ->customStatement(QStringLiteral("UPDATE action_llm_analyses SET response = CAST(X'66FF6F' AS TEXT) "
                                               "WHERE response = 'broken'"),
                                {}, {QStringLiteral("action_llm_analyses")}));
    // Created now, so it sorts ahead of the two summaries from 2024 and takes index 0, which makes
    // three entries in all.
    await(repository()->prepare(QStringList{"a1"}, 1.0));
    std::vector<Json> entries;
    // Kept in a variable because the loop runs over what it points to. Before C++23, a temporary
    // inside the range expression would be destroyed before the first pass.
    const auto history = await(repository()->history());
    for (const CoffeeRequest& entry : *history) {
        entries.push_back(entry.toJson());
    }
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1]["requestId"], "user_u1::daily_20240301");
    EXPECT_EQ(entries[2]["result"]["output"], "f\uFFFDo");
    // Dumping throws on invalid UTF-8 by default, so this would fail if the raw byte had been
    // passed on.
    EXPECT_NO_THROW(entries[2].dump());
    // The time comes from the date in the id: 20240301 becomes midnight at UTC+8 of that day, the
    // same value the business day test uses.
    EXPECT_EQ(entries[1]["createdAt"], 1709222400000);
    EXPECT_EQ(entries[1]["result"]["output"], "march");
    EXPECT_EQ(entries[1]["legacyLocal"], true);
    // The whole entry, its members in their order.
    EXPECT_EQ(entries[1].dump(), Json({{"requestId", "user_u1::daily_20240301"},
                                       {"createdAt", 1709222400000},
                                       {"status", "SUCCEEDED"},
                                       {"legacyLocal", true},
                                       {"body", Json::object()},
                                       {"result", {{"output", "march"}}}})
                                     .dump());
}

}  // namespace
}  // namespace verdane::test
