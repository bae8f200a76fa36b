// The state rules of the composer, thread and inbox controllers over the real
// journal and the test service: when a composer may send, what a refused or
// lost send leaves, read marks that only go up, and a thread or inbox the
// account may no longer read.
#include "features/messages/application/communication_providers.h"
#include "features/messages/application/message_compose_controller.h"
#include "features/messages/application/message_inbox_controller.h"
#include "features/messages/application/message_thread_controller.h"
#include "tests/support/manual_timers.h"
#include "tests/support/signed_in_app.h"

namespace verdane {
namespace {

using test::await;
using test::Envelope;

// Every test runs as account u1 in an opened app whose message timers are replaced by manual ones,
// so delays pass only when a test advances them. Composers are built by hand from the container,
// while thread and inbox controllers are read from their providers; both use the same container,
// so what a controller stores can be checked through repository().
class MessageControllersTest : public test::SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1"), .overrides = {messagesTimersProvider.overrideWithValue(timers_)}});
    }
    std::shared_ptr<CommunicationRepository> repository() { return container().read(communicationRepositoryProvider); }
    // The restore is awaited before the composer is handed out, so anything journaled under its
    // key is already in the state when a test sets its texts.
    std::shared_ptr<MessageComposeController> composer(MessageComposeOpening opening = {}) {
        auto controller = std::make_shared<MessageComposeController>(container(), std::move(opening));
        await(controller->restore(QStringLiteral("report body")));
        return controller;
    }
    // Sends through the repository rather than a composer, so the tests that need a readable
    // thread get one without depending on the composer's rules. An answer whose threadId is no
    // string throws here and fails the test at once.
    QString conversation() {
        const Json answer = await(repository()->sendMessage(QStringLiteral("seed:help"), {}, QStringLiteral("first"),
                                                            QStringLiteral("Help"), std::nullopt));
        return json::toQt(answer["threadId"].get<std::string>());
    }
    // Made with the fixture object, before SetUp runs, because SetUp hands this pointer to the
    // provider override. Test and app then share one set of timers.
    std::shared_ptr<test::ManualTimers> timers_ = std::make_shared<test::ManualTimers>();
};

// Blank text counts as missing: a subject of two spaces or a body of " \n " blocks the send just
// as an empty one does. Once a thread id is given, the subject no longer matters.
TEST_F(MessageControllersTest, AComposerSendsOnlyWithTheTextsItsOpeningNeeds) {
    struct Case {
        const char* name;
        MessageComposeOpening opening;
        QString subject;
        QString body;
        bool canSend;
    };
    const QString thread = QStringLiteral("t-1");
    const std::vector<Case> cases{
        {"a new conversation with both", {}, QStringLiteral("Hi"), QStringLiteral("Hello"), true},
        {"a new conversation without a subject", {}, QStringLiteral("  "), QStringLiteral("Hello"), false},
        {"a new conversation without a body", {}, QStringLiteral("Hi"), QStringLiteral(" \n "), false},
        {"a reply needs no subject", {.threadId = thread}, QString(), QStringLiteral("Thanks"), true},
        {"a reply without a body", {.threadId = thread}, QString(), QString(), false},
        {"the inline composer needs a body only", {.threadId = thread, .inlineMode = true}, QString(),
         QStringLiteral("Ok"), true},
    };
    for (const Case& c : cases) {
        // A fresh composer for each row keeps the texts of one case out of the next.
        auto controller = composer(c.opening);
        controller->setSubject(c.subject);
        controller->setBody(c.body);
        EXPECT_EQ(controller->canSend(), c.canSend) << c.name;
    }
}

TEST_F(MessageControllersTest, AnEmptyBodySendsNothingAndSaysWhy) {
    auto controller = composer({.threadId = QStringLiteral("t-1")});
    // The body was never set, and send() is called without asking canSend() first, so the check
    // has to be made inside send() itself.
    const std::optional<QString> sent = await(controller->send());
    EXPECT_FALSE(sent);
    EXPECT_EQ(controller->state().errorText, QStringLiteral("请填写消息内容"));
    EXPECT_FALSE(controller->state().busy);
    // The error text alone would not prove that nothing went out; the service's own log of
    // requests does.
    EXPECT_TRUE(service().requests("POST", QStringLiteral("/api/messages/threads/t-1/messages")).isEmpty());
}

TEST_F(MessageControllersTest, SendOutcomesLeaveTheJournalAndStateTheyMean) {
    // The two failures differ in one flag: after a lost answer the composer is recovering only,
    // while after a refusal it is recovering and rejected. Both keep the request in the journal.
    struct Case {
        const char* name;
        // Prepares the service before the composer exists, so the send under test is the one that
        // meets the fault.
        std::function<void(test::TestService&)> fault;
        bool sent;
        bool recovering;
        bool rejected;
    };
    const std::vector<Case> cases{
        {"answered", [](test::TestService&) {}, true, false, false},
        {"answer lost",
         [](test::TestService& service) { service.setState(QStringLiteral("messages_faults"), Json{{"dropAnswers", 1}}); },
         false, true, false},
        {"refused",
         [](test::TestService& service) {
             // Scripted for one call only, so the refusal is used up by this round's send.
             service.script({.method = "POST", .path = "/api/messages/threads", .times = 1, .status = 400,
                             .envelope = Envelope{.code = 400, .message = "内容不合规", .errorCode = "MESSAGE_INVALID"}});
         },
         false, true, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        // Each round journals under its own id, "draft:1" and so on, because a request left by a
        // failed round would otherwise be restored into the next composer.
        const QString draft = QStringLiteral("draft:") + QString::number(++round);
        c.fault(service());
        auto controller = composer({.draftId = draft});
        controller->setSubject(QStringLiteral("Subject"));
        controller->setBody(QStringLiteral("Body"));
        const std::optional<QString> sent = await(controller->send());
        EXPECT_EQ(sent.has_value(), c.sent) << c.name;
        // A confirmed send ends its round here, since the checks below describe a composer that
        // still holds an unconfirmed request.
        if (sent) {
            EXPECT_FALSE(sent->isEmpty()) << c.name;
            EXPECT_EQ(controller->state().sentThreadId, sent) << c.name;
            EXPECT_TRUE(controller->state().busy) << c.name << ": a sent page stays busy while it closes";
            continue;
        }
        EXPECT_EQ(controller->state().recovering, c.recovering) << c.name;
        EXPECT_EQ(controller->state().rejected, c.rejected) << c.name;
        EXPECT_FALSE(controller->state().errorText.isEmpty()) << c.name;
        EXPECT_FALSE(controller->state().busy) << c.name;
        EXPECT_TRUE(controller->locked()) << c.name << ": a journaled request locks the texts";
        // Read by the draft id, which is the key the composer journals under. The record must hold
        // the request itself and not just the draft's texts.
        const std::optional<Json> record = await(repository()->pending(draft));
        ASSERT_TRUE(record) << c.name;
        EXPECT_TRUE(record->contains("request")) << c.name;
        // Clears the fault settings so that no dropped answer reaches the next round. The answered
        // round skips this line, but it set no fault.
        service().setState(QStringLiteral("messages_faults"), Json::object());
    }
}

TEST_F(MessageControllersTest, TheInlineComposerIsEmptyAgainAfterItsSend) {
    const QString threadId = conversation();
    auto controller = composer({.threadId = threadId, .inlineMode = true});
    // Taken before the send, because only growth is checked and not a particular number.
    const int serial = controller->state().textsSerial;
    controller->setBody(QStringLiteral("Thanks!"));
    const std::optional<QString> sent = await(controller->send());
    // A reply returns the id of the thread it was sent to, so it can be compared with the one
    // opened above.
    ASSERT_EQ(sent, threadId);
    EXPECT_TRUE(controller->state().body.isEmpty());
    EXPECT_GT(controller->state().textsSerial, serial) << "the view is told to empty its editor";
    // Unlike the page composer, which stays busy and keeps sentThreadId after a send, the inline
    // one remains in use and must accept the next reply.
    EXPECT_FALSE(controller->state().busy);
    EXPECT_FALSE(controller->state().sentThreadId);
    EXPECT_FALSE(await(repository()->pending(controller->key()))) << "a confirmed send leaves the journal";
}

TEST_F(MessageControllersTest, ADraftIsWrittenAfterItsDelayAndReadBackByTheNextComposer) {
    auto first = composer({.draftId = QStringLiteral("draft:late")});
    first->setSubject(QStringLiteral("Later"));
    first->setBody(QStringLiteral("Half a thought"));
    // This cannot race with the write, as the manual timers stand still until the next line.
    EXPECT_FALSE(await(repository()->pending(QStringLiteral("draft:late")))) << "nothing written before the delay";
    timers_->advance(std::chrono::milliseconds(400));
    // Advancing the timers starts the write but does not wait for it, so the journal is polled
    // until the draft appears.
    ASSERT_TRUE(test::spinUntil([&] { return await(repository()->pending(QStringLiteral("draft:late"))).has_value(); }));
    // The test lets go of the first composer before making the second, so the texts below have to
    // come from the journal.
    first.reset();
    auto second = composer({.draftId = QStringLiteral("draft:late")});
    EXPECT_EQ(second->state().subject, QStringLiteral("Later"));
    EXPECT_EQ(second->state().body, QStringLiteral("Half a thought"));
    // A journaled draft without a request brings back its texts but does not put the composer into
    // recovery.
    EXPECT_FALSE(second->state().recovering);
}

TEST_F(MessageControllersTest, ReadMarksOnlyGoUp) {
    const QString threadId = conversation();
    auto controller = container().read(messageThreadControllerProvider(threadId));
    // Held in a local so that the provider has a listener until the test ends.
    const auto subscription = container().listen(messageThreadControllerProvider(threadId), [] {});
    EXPECT_TRUE(await(controller->load()));
    // The helper sent one text, yet the thread holds two messages, which makes 2 a sequence that
    // can be marked as read.
    ASSERT_EQ(controller->state().messages.size(), 2U);
    const QString readPath = QStringLiteral("/api/messages/threads/%1/read").arg(threadId);
    await(controller->markRead(2));
    EXPECT_EQ(controller->state().readSequence, 2);
    // With the mark at 2, the values 0 and 1 would lower it and 2 would repeat it. None may reach
    // the service, so the log still shows the single request from before.
    for (const qint64 seen : {qint64(0), qint64(1), qint64(2)}) {
        await(controller->markRead(seen));
    }
    const auto marks = service().requests("POST", readPath);
    ASSERT_EQ(marks.size(), 1) << "no mark at or below the read sequence";
    EXPECT_EQ(marks[0].json()["throughSequence"], 2);
}

TEST_F(MessageControllersTest, AThreadTheAccountMayNoLongerReadIsEmptiedAndForgotten) {
    const QString threadId = conversation();
    auto controller = container().read(messageThreadControllerProvider(threadId));
    const auto subscription = container().listen(messageThreadControllerProvider(threadId), [] {});
    ASSERT_TRUE(await(controller->load()));
    // Checked first, because the removal tested at the end would mean nothing if the load had
    // stored no copy.
    ASSERT_TRUE(await(repository()->storedThread(threadId)));
    // Empties the service's messages state, so the thread that loaded a moment ago is no longer
    // there for the next load.
    service().setState(QStringLiteral("messages"), Json::object());
    EXPECT_FALSE(await(controller->load()));
    EXPECT_FALSE(controller->state().thread);
    EXPECT_TRUE(controller->state().messages.empty());
    EXPECT_FALSE(controller->state().errorText.isEmpty());
    EXPECT_FALSE(controller->state().loading);
    // The stored copy may go after load() has returned, so its removal is polled for rather than
    // read once.
    EXPECT_TRUE(test::spinUntil([&] { return !await(repository()->storedThread(threadId)).has_value(); }));
}

TEST_F(MessageControllersTest, OpeningANotificationReadsAndMarksItAndABadIdSendsNothing) {
    auto controller = container().read(messageInboxControllerProvider);
    const auto subscription = container().listen(messageInboxControllerProvider, [] {});
    await(controller->load(true));
    ASSERT_FALSE(controller->state().loading);
    ASSERT_TRUE(controller->state().errorText.isEmpty());
    // Kept as a local copy so that the iterator found below stays valid while opening the
    // notification changes the controller's state.
    const std::vector<MessageInboxItem> rows = controller->state().rows();
    const auto notice = std::find_if(rows.begin(), rows.end(), [](const MessageInboxItem& row) { return !row.isThread(); });
    ASSERT_NE(notice, rows.end());
    const InboxOpenStep opened = await(controller->openNotification(notice->id));
    EXPECT_FALSE(opened.failure);
    ASSERT_TRUE(opened.detail);
    EXPECT_EQ(service().requests("POST", QStringLiteral("/api/notifications/%1/read").arg(notice->id)).size(), 1);

    // Counts requests of all paths, so a malformed id that ended up at some other address would
    // show as well.
    const qsizetype before = service().requests().size();
    // Each of these would change the path it is put into: "." and ".." are dot segments that URL
    // resolution removes, so /api/notifications/../read would become /api/read, and an empty id
    // leaves an empty segment.
    for (const char* id : {"", ".", ".."}) {
        const InboxOpenStep refused = await(controller->openNotification(QString::fromLatin1(id)));
        EXPECT_TRUE(refused.failure) << '"' << id << '"';
        EXPECT_FALSE(refused.detail) << '"' << id << '"';
    }
    EXPECT_EQ(service().requests().size(), before) << "no request for an id that is no path segment";
}

}  // namespace
}  // namespace verdane
