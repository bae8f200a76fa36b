// A client's write reaches the change feed of the user's other devices: the
// domains it changed follow the cursor; reads, refused writes and previews add nothing.
#include "tests/support/test_service.h"
#include "tests/tools/service_user.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The writer makes the calls under test and the watcher alone reads the feed. Both sign in to the
// same account, under different installation ids.
class ChangeFeedTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        // The account has to be seeded before the users are made: ServiceUser signs in from its
        // constructor and throws when the login is refused.
        ServiceUser::seedAccount(service());
        service().setState(QStringLiteral("sync_settings"), Json{{"waitMs", 0}});
        writer_.emplace(service(), "i-writer");
        watcher_.emplace(service(), "i-watcher");
    }
    const ServiceUser& writer() const { return *writer_; }
    // Take it before the write under test; taken afterwards it would already be past the change.
    std::string cursor() const { return watcher_->call("GET", "/api/sync/changes")["data"]["cursor"]; }
    // The domains the watcher is told of after `after`.
    Json changedAfter(const std::string& after) const {
        return watcher_->call("GET", QString::fromStdString("/api/sync/wait?after=" + after))["data"]["changedDomains"];
    }

private:
    std::optional<ServiceUser> writer_;
    std::optional<ServiceUser> watcher_;
};

TEST_F(ChangeFeedTest, AWriteOnOneDeviceIsAChangeForTheOthers) {
    struct Case {
        const char* name;
        QByteArray method;
        QString path;
        Json body;
        // Compared as a JSON array, so the order of the domains counts as well as their names.
        Json domains;
    };
    const Case cases[] = {
        {"a goal", "POST", "/api/goals/create", {{"goalId", "g-1"}, {"title", "Patience"}}, {"GOALS"}},
        {"an action", "POST", "/api/actions/create", {{"actionId", "a-1"}, {"title", "Helped"}, {"createdAt", 1}},
         {"ACTIONS"}},
        {"a practice entry", "POST", "/api/practice/entries",
         {{"entryId", "e-1"}, {"type", "FREE"}, {"createdAt", 1}}, {"PRACTICE", "ACTIONS", "COMMITMENTS"}},
        {"an inspiration", "POST", "/api/inspirations",
         {{"requestId", "r-1"}, {"content", "c"}, {"recordedAt", 1}, {"tagIds", Json::array()}}, {"INSPIRATIONS"}},
        {"a chat", "POST", "/api/llm/agents/coach/chat/stream", {{"requestId", "r-2"}, {"message", "Hi"}},
         {"AI_CONVERSATIONS", "BALANCE"}},
        {"a read", "GET", "/api/goals/all", nullptr, Json::array()},
        {"a refused write", "POST", "/api/goals/create", {{"goalId", "g-2"}, {"title", ""}}, Json::array()},
        {"a preview", "POST", "/api/practice/calendar/preview", Json::object(), Json::array()},
    };
    // The cases share one account and one feed. Reading the cursor anew in each pass keeps the
    // changes of earlier cases out of the later ones.
    for (const Case& c : cases) {
        const std::string before = cursor();
        writer().call(c.method, c.path, c.body);
        EXPECT_EQ(changedAfter(before), c.domains) << c.name;
    }
}

TEST_F(ChangeFeedTest, AScriptedAnswerIsNoChange) {
    // The script answers in place of the goal route, so the body that gives GOALS in the table
    // above creates nothing here.
    service().script({.method = "POST", .path = "/api/goals/create", .envelope = Envelope{.data = Json::object()}});
    const std::string before = cursor();
    writer().call("POST", "/api/goals/create", {{"goalId", "g-1"}, {"title", "Patience"}});
    // An equal cursor says more than an empty list of domains: the feed has not moved at all.
    EXPECT_EQ(cursor(), before);
}

}  // namespace
}  // namespace verdane::test
