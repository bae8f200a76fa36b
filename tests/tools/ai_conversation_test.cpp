// AI runs of the test service: an inspiration's analysis opens a conversation
// that names the inspiration and holds the analysed text as the user's turn,
// and every turn carries the service's time, not a seeded date.
#include "tests/support/test_service.h"
#include "tests/tools/service_user.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Plays one seeded user against the service and checks what an AI run leaves behind by reading the
// conversations back over the API.
class AiConversationTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        ServiceUser::seedAccount(service());
        // The optional delays building the user until the reset and the seeding are done.
        user_.emplace(service());
    }
    const ServiceUser& user() const { return *user_; }
    // The conversation of the list with that id, with its messages.
    Json conversation(const std::string& conversationId) const {
        // A page of 20 leaves room to notice surplus messages, as the tests expect exactly two.
        return user().call("GET", QStringLiteral("/api/llm/conversations/%1?size=20")
                                      .arg(QString::fromStdString(conversationId)))["data"];
    }

private:
    std::optional<ServiceUser> user_;
};

TEST_F(AiConversationTest, AnAnalysisOpensTheInspirationsDiscussionAtTheServicesTime) {
    // Taken before the first request as a lower bound for every time checked below. The service
    // runs on the same machine, so both read the same clock, and a fixed date from the past would
    // fall under it.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    Json record = user().call("POST", "/api/inspirations",
                                    {{"requestId", "r-1"},
                                     {"title", "Morning"},
                                     {"content", "Kindness at the bus stop"},
                                     {"recordedAt", before},
                                     {"tagIds", Json::array()}});
    ASSERT_EQ(record["code"], 200) << record.dump();
    const std::string inspirationId = record["data"]["inspirationId"];
    // The streamed answer is ignored; the test looks at what the run has stored by the time the
    // call returns.
    user().call("POST", QString::fromStdString("/api/inspirations/" + inspirationId + "/analysis/stream"),
                {{"requestId", "r-analysis"}, {"version", 1}});

    Json discussions =
        user().call("GET", QString::fromStdString("/api/inspirations/" + inspirationId + "/discussions"))["data"];
    // An ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(discussions["content"].size(), 1u) << discussions.dump();
    const std::string conversationId = discussions["content"][0]["conversationId"];

    Json opened = conversation(conversationId);
    // value() with a null default turns a missing key into a failed comparison, and the dump then
    // shows the whole answer.
    EXPECT_EQ(opened["conversation"].value("inspirationId", Json()), inspirationId) << opened.dump();
    ASSERT_EQ(opened["messages"].size(), 2u) << opened.dump();
    EXPECT_EQ(opened["messages"][0]["role"], "USER");
    EXPECT_EQ(opened["messages"][0]["content"], "Kindness at the bus stop");
    // Not strictly greater, since the run may fall within the same millisecond as the reading
    // above.
    EXPECT_GE(opened["conversation"]["updatedAt"].get<qint64>(), before);
    for (Json message : opened["messages"]) {
        EXPECT_GE(message["createdAt"].get<qint64>(), before) << message.dump();
    }
}

TEST_F(AiConversationTest, APlainChatNamesNoInspiration) {
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    user().call("POST", "/api/llm/agents/coach/chat/stream", {{"requestId", "r-chat"}, {"message", "Hello"}});
    Json listed = user().call("GET", "/api/llm/conversations?page=1&size=20")["data"]["content"];
    // SetUp() has reset the service, so the chat just held must be the only conversation listed.
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    // A missing key and an explicit null both count as naming no inspiration.
    EXPECT_TRUE(listed[0].value("inspirationId", Json()).is_null()) << listed.dump();
    Json opened = conversation(listed[0]["conversationId"]);
    ASSERT_EQ(opened["messages"].size(), 2u) << opened.dump();
    EXPECT_EQ(opened["messages"][0]["content"], "Hello");
    // Index 1 is the turn after the user's "Hello"; it too must carry the current time.
    EXPECT_GE(opened["messages"][1]["createdAt"].get<qint64>(), before);
}

}  // namespace
}  // namespace verdane::test
