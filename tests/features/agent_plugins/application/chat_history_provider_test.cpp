// The action assistant's stored history per account: question counts, the
// older shared key, damaged entries and a change of account.
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "features/agent_plugins/application/chat_history_provider.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Stores serialized sessions under per-account keys, then loads them through the notifier and
// checks what is kept. session() builds one entry whose stored question count can differ from its
// number of user messages, and ends it with an assistant message that has no timestamp. Each test
// has to write its keys before loaded() first reads the provider, because the load takes what is
// stored at that time.
QString session(const char* id, int storedCount, int userMessages) {
    Json messages = Json::array();
    for (int i = 0; i < userMessages; ++i) {
        messages.push_back(Json{{"role", "user"}, {"content", "q"}, {"timestamp", "2026-01-01T00:00:00.000Z"}});
    }
    messages.push_back(Json{{"role", "assistant"}, {"content", "a"}});
    return QString::fromStdString(Json{{"id", id}, {"title", "T"}, {"messages", messages},
                                       {"createdAt", "2026-01-01T00:00:00.000Z"}, {"questionCount", storedCount}}
                                      .dump());
}

class ChatHistoryTest : public SignedInAppTest {
protected:
    // Loading is asynchronous, so the state is handed out only after waiting for loadFinished; an
    // empty list before that would prove nothing.
    std::shared_ptr<ChatHistoryNotifier> loaded() {
        auto history = container().read(chatHistoryProvider);
        EXPECT_TRUE(spinUntil([&history] { return history->loadFinished(); }));
        return history;
    }
    std::shared_ptr<StorageService> storage() { return container().read(storageServiceProvider); }
};

TEST_F(ChatHistoryTest, EachAccountReadsItsOwnHistory) {
    openApp({.signIn = QStringLiteral("u1")});
    await(storage()->set(QStringLiteral("user_u1_action_assistant_chat_history"),
                         QStringList{session("s1", 1, 3), session("s2", 5, 2)}));
    await(storage()->set(QStringLiteral("action_assistant_chat_history"), QStringList{session("old", 0, 1)}));
    const auto history = loaded();
    ASSERT_EQ(history->state().size(), 2);
    // The larger count wins: s1 stores 1 but has 3 user messages, giving 3, while s2 stores 5 with
    // only 2 messages left, giving 5.
    EXPECT_EQ(history->state()[0].questionCount, 3);
    EXPECT_EQ(history->state()[1].questionCount, 5);
    // A message stored without a time stays without one and is written back as null, not as the
    // time of loading.
    EXPECT_FALSE(history->state()[0].messages.back().timestamp);
    EXPECT_EQ(history->state()[0].messages.back().toJson()["timestamp"], nullptr);
    EXPECT_FALSE(await(storage()->containsKey(QStringLiteral("action_assistant_chat_history"))))
        << "the older shared history is dropped at the first signed-in load";

    signIn(QStringLiteral("u2"));
    EXPECT_TRUE(loaded()->state().isEmpty());
}

TEST_F(ChatHistoryTest, ADamagedEntryLeavesTheHistoryEmptyAndTheGuestKeepsTheOlderKey) {
    openApp();
    // The second entry has an id and nothing else. It spoils the whole list: the valid s1 is not
    // shown either.
    await(storage()->set(QStringLiteral("guest_action_assistant_chat_history"),
                         QStringList{session("s1", 1, 1), QStringLiteral(R"({"id":"s2"})")}));
    await(storage()->set(QStringLiteral("action_assistant_chat_history"), QStringList{session("old", 0, 1)}));
    EXPECT_TRUE(loaded()->state().isEmpty());
    // Unlike a signed-in load, a guest's load leaves the older shared key in place.
    EXPECT_TRUE(await(storage()->containsKey(QStringLiteral("action_assistant_chat_history"))));
}

}  // namespace
}  // namespace verdane::test
