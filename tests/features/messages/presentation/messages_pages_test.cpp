// The composer's states (a lost send recovered without a second message, a
// refusal sent again as a new request), the inline composer, the thread's
// read marks and end-following, and the inbox opening its rows.
#include "core/localization/app_inline_text.h"
#include "features/messages/presentation/pages/message_compose_page.h"
#include "features/messages/presentation/pages/message_pages.h"
#include "features/messages/presentation/pages/message_thread_page.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/theme/app_theme.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/messages/presentation/pages/notifications_page.h"
#include "features/messages/presentation/widgets/inbox_row.h"
#include "features/messages/presentation/widgets/notification_inbox_button.h"
#include "features/messages/presentation/widgets/private_message_content.h"
#include "messages_views_fixture.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace verdane {
namespace {

// The colour of the most opaque pixel of the icon's lower half (below a dot), without its alpha.
QColor inkOf(const QIcon& icon) {
    // ARGB32 keeps the colour channels unmultiplied by alpha, so a partly transparent pixel still
    // holds the real ink colour.
    const QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    // Starts fully transparent, and only a strictly higher alpha replaces it, so the first of
    // equally opaque pixels wins. An icon with nothing in its lower half gives black. Of 24 rows,
    // rows 12 to 23 are searched.
    QRgb best = 0;
    for (int y = image.height() / 2; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > qAlpha(best)) {
                best = image.pixel(x, y);
            }
        }
    }
    // Built without the alpha because QColor compares that too, and a slightly transparent pixel
    // would never equal the theme's colour.
    return QColor(qRed(best), qGreen(best), qBlue(best));
}

using test::await;
using test::Envelope;

// Adds to the shared fixture what these tests repeat: opening a composer that is ready for input,
// typing by object name, and changing the conversation behind the page's back. The tests then
// compare three views of one action: the page's own state, what the repository keeps locally, and
// the requests and records the fake service holds.
class MessagesPagesTest : public test::MessagesViewsTest {
protected:
    MessageComposePage* newComposer(MessageComposeOptions options = {}) {
        auto* page = show(new MessageComposePage(container(), std::move(options)));
        // A new composer starts out busy, and the tests type and read fields right after this
        // call. The page is returned even when the wait fails, so the caller's own checks still
        // run.
        EXPECT_TRUE(test::spinUntil([&] { return !page->busy(); }));
        return page;
    }
    static void type(QWidget* page, const char* name, const QString& text) {
        // The subject is a line edit and the body a plain text edit. The name must belong to one
        // of the two, as the second lookup is used without a check.
        if (auto* line = page->findChild<QLineEdit*>(QString::fromLatin1(name))) {
            line->setText(text);
        } else {
            page->findChild<QPlainTextEdit*>(QString::fromLatin1(name))->setPlainText(text);
        }
    }
    // `count` staff replies at the end of the conversation, unread.
    void addStaffMessages(const QString& threadId, int count) {
        // A copy, with thread and list referring into it, so the service sees nothing until
        // setState() below. The conversation must already have a message, because the last one's
        // time is the base for the new ones.
        Json state = service().state(QStringLiteral("messages"));
        Json& thread = state["u1"]["threads"][threadId.toStdString()];
        Json& list = state["u1"]["messages"][threadId.toStdString()];
        const qint64 last = list.back()["createdAt"].get<qint64>();
        for (int index = 0; index < count; ++index) {
            // Taken before the push, so it continues the numbering without a gap: with 2 messages
            // in the conversation and count 30, the replies get sequences 3 to 32.
            const qint64 sequence = qint64(list.size()) + 1;
            list.push_back(Json{{"messageId", "staff-" + std::to_string(sequence)},
                                {"sequence", sequence},
                                {"senderType", "STAFF"},
                                {"senderName", "Lin"},
                                {"createdAt", last + (index + 1) * 1000},
                                {"bodyMarkdown", "Reply " + std::to_string(sequence)},
                                {"attachments", Json::array()}});
            thread["lastSequence"] = sequence;
            thread["updatedAt"] = last + (index + 1) * 1000;
        }
        // Derived from the sequences, not added up. With lastSequence 32 and no readSequence
        // stored, 32 messages are unread.
        thread["unreadCount"] = thread["lastSequence"].get<qint64>() - thread.value("readSequence", qint64{0});
        service().setState(QStringLiteral("messages"), state);
    }
    int threadCount() {
        const Json state = service().state(QStringLiteral("messages"));
        // Counts what the service stored, whatever the page believes. The check for u1 comes first
        // because indexing a const Json does not create a missing key.
        return state.contains("u1") ? int(state["u1"]["threads"].size()) : 0;
    }
};

TEST(PrivateAttachmentFileRowTest, DrawsItsIconsAsGlyphsWithTheNameOverTheSize) {
    struct Case {
        const char* type;
        qint64 bytes;
        const char* size;
    };
    // One slot per case below, so another case needs a larger array.
    QImage leading[2];
    int index = 0;
    // Sizes are bytes divided by 1024 with one decimal: 2048 gives 2.0, and 17 gives 0.017, shown
    // as 0.0 instead of switching to bytes.
    for (const Case c : {Case{"FILE", 2048, "2.0 KiB"}, Case{"IMAGE", 17, "0.0 KiB"}}) {
        PrivateAttachmentTile tile(MessageAttachment::fromJson(Json{
                                       {"mediaId", "m1"}, {"type", c.type}, {"filename", "note.txt"}, {"byteSize", c.bytes}}),
                                   false);
        auto* row = tile.findChild<QPushButton*>(QStringLiteral("private-attachment-file"));
        ASSERT_TRUE(row) << c.type;
        EXPECT_TRUE(row->text().isEmpty()) << "no emoji text: " << row->text().toStdString();
        EXPECT_EQ(tile.findChild<QLabel*>(QStringLiteral("private-attachment-name"))->text(), QStringLiteral("note.txt"));
        EXPECT_EQ(tile.findChild<QLabel*>(QStringLiteral("private-attachment-size"))->text(), QLatin1String(c.size));
        for (const char* key : {"private-attachment-icon", "private-attachment-download"}) {
            const QLabel* icon = tile.findChild<QLabel*>(QLatin1String(key));
            ASSERT_TRUE(icon) << key;
            const QImage drawn = icon->pixmap().toImage();
            ASSERT_FALSE(drawn.isNull()) << key;
            // A pixmap that is not null can still be wholly transparent, so one pixel with some
            // alpha is looked for. The flag stands in both loop conditions to stop the search at
            // the first hit.
            bool inked = false;
            for (int y = 0; y < drawn.height() && !inked; ++y) {
                for (int x = 0; x < drawn.width() && !inked; ++x) {
                    inked = qAlpha(drawn.pixel(x, y)) > 0;
                }
            }
            EXPECT_TRUE(inked) << "a glyph is drawn: " << key;
        }
        leading[index++] = tile.findChild<QLabel*>(QStringLiteral("private-attachment-icon"))->pixmap().toImage();
    }
    EXPECT_NE(leading[0], leading[1]) << "a paper clip for a file, an image icon for an image";
}

TEST_F(MessagesPagesTest, TheEnvelopeFollowsTheThemeAtOnce) {
    // The button is constructed before show() puts it into the themed window, so the first colour
    // check also covers an icon that was made without that theme.
    auto* button = show(new NotificationInboxButton(container(), true, notificationsPageOpener(container())),
                        AppThemePreset::classicDark, {300, 200});
    test::runPendingEvents();
    const QColor darkInk = AppThemeFactory::build(AppThemePreset::classicDark)->scheme.onSurface;
    const QColor lightInk = AppThemeFactory::build(AppThemePreset::classicLight)->scheme.onSurface;
    // If both themes used the same ink, the two comparisons would pass even with an icon that
    // never changed.
    ASSERT_NE(darkInk, lightInk);
    EXPECT_EQ(inkOf(button->icon()), darkInk) << "made before it joined the dark window";
    // Only the theme of the window changes between the two checks, so a new ink can come from
    // nothing else.
    AppTheme::apply(&window_->widget, AppThemeFactory::build(AppThemePreset::classicLight));
    test::runPendingEvents();
    EXPECT_EQ(inkOf(button->icon()), lightInk) << "without a change of the unread count";
}

TEST_F(MessagesPagesTest, ALostSendIsRecoveredAfterARestartWithoutASecondMessage) {
    // The first POST reaches the service and creates the thread, but its answer is lost. The
    // composer therefore cannot know whether the message was sent.
    service().setState(QStringLiteral("messages_faults"), Json{{"dropAnswers", 1}});
    MessageComposePage* page = newComposer();
    // Captures the pointer variable by reference and looks the label up on each call, so it still
    // works once page points at the second composer.
    const auto subjectCount = [&page] { return page->findChild<QLabel*>("message-subject-counter")->text(); };
    EXPECT_EQ(subjectCount(), QStringLiteral("0/150"));
    type(page, "message-subject", QStringLiteral("Cannot sync"));
    EXPECT_EQ(subjectCount(), QStringLiteral("11/150"));
    type(page, "message-body", QStringLiteral("It stops at 50%"));
    await(page->send());
    // A lost answer leaves the result open: the page is recovering, but not rejected, as nothing
    // has refused the message.
    EXPECT_TRUE(page->recovering());
    EXPECT_FALSE(page->rejected());
    EXPECT_FALSE(page->errorText().isEmpty());
    // Another process over the same files.
    window_.reset();
    // The window and its composer are gone, and page must not be used until it is assigned again.
    // What the new composer knows about the open send can only come from what was stored.
    openApp({.signIn = QStringLiteral("u1"), .overrides = {messagesTimersProvider.overrideWithValue(timers_)}});
    page = newComposer();
    EXPECT_TRUE(page->recovering());
    // While the result is open the text is locked, so the repeated request carries the same
    // message as the first.
    EXPECT_TRUE(page->findChild<QPlainTextEdit*>("message-body")->isReadOnly());
    EXPECT_EQ(page->findChild<QPlainTextEdit*>("message-body")->toPlainText(), QStringLiteral("It stops at 50%"));
    EXPECT_EQ(subjectCount(), QStringLiteral("11/150")) << "the restored subject is counted";
    auto* send = page->findChild<QPushButton*>("message-send");
    EXPECT_EQ(send->text(), appFeatureText(page, QStringLiteral("恢复发送结果")));
    // The spy has to exist before the click, or a signal sent early would be missed.
    QSignalSpy sent(page, &MessageComposePage::sent);
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return sent.count() == 1; }));
    EXPECT_FALSE(sent.at(0).at(0).toString().isEmpty());
    // Two POSTs but one thread: the second carries the requestId of the first, checked below, and
    // so gets the result of the message already stored.
    EXPECT_EQ(threadCount(), 1);
    const auto posts = service().requests("POST", "/api/messages/threads");
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].json()["requestId"], posts[1].json()["requestId"]);
}

TEST_F(MessagesPagesTest, ARefusedSendGoesBackToEditingAndSendsANewRequest) {
    // Only the first POST is refused, so the one sent after editing is handled as usual.
    service().script({.method = "POST", .path = "/api/messages/threads", .times = 1, .status = 400,
                      .envelope = Envelope{.code = 400, .message = "内容不合规", .errorCode = "MESSAGE_INVALID"}});
    MessageComposePage* page = newComposer();
    auto* send = page->findChild<QPushButton*>("message-send");
    // The body goes in first, so that the missing subject is the only thing keeping the button
    // disabled.
    type(page, "message-body", QStringLiteral("Hello"));
    EXPECT_FALSE(send->isEnabled()) << "a new conversation needs a subject";
    type(page, "message-subject", QStringLiteral("Hi"));
    EXPECT_TRUE(send->isEnabled());
    await(page->send());
    ASSERT_TRUE(page->rejected());
    auto* back = page->findChild<QPushButton*>("message-back-to-editing");
    ASSERT_TRUE(back->isVisible());
    // Going back ends the recovering state and unlocks the body, where a lost send would keep both
    // until its result is known.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_FALSE(page->recovering());
    EXPECT_FALSE(page->findChild<QPlainTextEdit*>("message-body")->isReadOnly());
    await(page->send());
    const auto posts = service().requests("POST", "/api/messages/threads");
    ASSERT_EQ(posts.size(), 2);
    // A refusal is a final answer, so the next attempt is a new request with its own id. Only that
    // one creates a thread, hence the count of 1.
    EXPECT_NE(posts[0].json()["requestId"], posts[1].json()["requestId"]);
    EXPECT_EQ(threadCount(), 1);
}

TEST_F(MessagesPagesTest, DraftsSurviveTheComposerAndAReportForAnotherUserIsDropped) {
    MessageComposePage* page = newComposer({.draftId = QStringLiteral("diagnostic:r1"),
                                            .diagnosticUserId = QStringLiteral("u2")});
    // The report is meant for u2 while u1 is signed in, so the page holds none. The draft id stays
    // in use and keys what is typed below.
    EXPECT_FALSE(page->diagnostic());
    type(page, "message-subject", QStringLiteral("Draft subject"));
    type(page, "message-body", QStringLiteral("Draft body"));
    window_.reset();  // closing writes the draft at once
    // Closing the window does not wait for the write, so the stored record is polled. A record
    // without a draft yields null, which differs from the text, and the polling goes on.
    ASSERT_TRUE(test::spinUntil([&] {
        const std::optional<Json> record = await(repository()->pending(QStringLiteral("diagnostic:r1")));
        return record && record->value("draft", Json())["bodyMarkdown"] == "Draft body";
    }));
    // The same draft id is all that links this composer to the closed one.
    page = newComposer({.draftId = QStringLiteral("diagnostic:r1")});
    EXPECT_EQ(page->findChild<QLineEdit*>("message-subject")->text(), QStringLiteral("Draft subject"));
    EXPECT_EQ(page->findChild<QPlainTextEdit*>("message-body")->toPlainText(), QStringLiteral("Draft body"));
}

TEST_F(MessagesPagesTest, TheInlineComposerSendsAReplyAndTheThreadFollowsIt) {
    const QString threadId = conversation();
    auto* page = show(new MessageThreadPage(container(), threadId));
    MessageComposePage* composer = nullptr;
    // The composer is looked up again on each pass, because it may appear only after the page has
    // loaded. The two messages are those that conversation() creates.
    ASSERT_TRUE(test::spinUntil([&] {
        composer = page->findChild<MessageComposePage*>("message-inline-composer");
        return page->messages().size() == 2 && composer;
    }));
    ASSERT_TRUE(test::spinUntil([&] { return !composer->busy(); }));
    // The inline form has a tool button under the name that is a push button in the full page, and
    // findChild() with the wrong type gives null. It needs no subject, so the body alone enables
    // it.
    auto* send = composer->findChild<QToolButton*>("message-send");
    EXPECT_FALSE(send->isEnabled());
    composer->findChild<QPlainTextEdit*>("message-body")->setPlainText(QStringLiteral("Thanks!"));
    EXPECT_TRUE(send->isEnabled());
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return page->messages().size() == 3; }));
    // The last entry of messages() is the newest message, here the reply.
    EXPECT_EQ(page->messages().rbegin()->second.toJson()["bodyMarkdown"], "Thanks!");
    EXPECT_TRUE(composer->findChild<QPlainTextEdit*>("message-body")->toPlainText().isEmpty());
    // The subject may be absent or null in the request: the default given to value() is null, so
    // both pass.
    EXPECT_TRUE(service().requests("POST", QStringLiteral("/api/messages/threads/%1/messages").arg(threadId))[0].json().value("subject", Json()).is_null());
}

TEST_F(MessagesPagesTest, ReadMarksSendOnlyAHigherFullyVisibleSequence) {
    const QString threadId = conversation();
    // The window is tall enough to show both messages in full, which a read mark up to sequence 2
    // depends on.
    auto* page = show(new MessageThreadPage(container(), threadId), AppThemePreset::classicLight, {900, 700});
    ASSERT_TRUE(test::spinUntil([&] { return page->messages().size() == 2; }));
    test::viewsSettled();
    const QString readPath = QStringLiteral("/api/messages/threads/%1/read").arg(threadId);
    // The mark waits for a timer on the test's own clock, which may start only once the rows are
    // laid out. Time is therefore moved on in each pass, not just once.
    ASSERT_TRUE(test::spinUntil([&] {
        timers_->advance(std::chrono::milliseconds(400));
        return !service().requests("POST", readPath).isEmpty();
    }));
    // A single request covers both messages, since it names the highest sequence read.
    EXPECT_EQ(service().requests("POST", readPath)[0].json()["throughSequence"], 2);
    // The page has to take in the answer first. Moving the clock on earlier would test it against
    // the old read sequence.
    ASSERT_TRUE(test::spinUntil([&] { return page->readSequence() == 2; }));
    // Gives a second mark the time it would need, so that a count of 1 really means none was
    // waiting.
    timers_->advance(std::chrono::milliseconds(400));
    test::runPendingEvents();
    EXPECT_EQ(service().requests("POST", readPath).size(), 1) << "no mark below or at the read sequence";
}

TEST_F(MessagesPagesTest, TheThreadFollowsNewMessagesOnlyFromNearItsEnd) {
    const QString threadId = conversation();
    // Added before the page opens: 2 messages and 30 replies make 32, more than the window can
    // show.
    addStaffMessages(threadId, 30);
    auto* page = show(new MessageThreadPage(container(), threadId), AppThemePreset::classicLight, {900, 700});
    // Checks the model's signals and indexes during the inserts below and aborts at the first
    // inconsistency.
    QAbstractItemModelTester tester(page->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(test::spinUntil([&] { return page->messages().size() == 32; }));
    QScrollBar* bar = page->list()->verticalScrollBar();
    // Before the layout both value and maximum are 0 and would count as equal, hence the check
    // that there is something to scroll.
    ASSERT_TRUE(test::spinUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
        << "a thread opens at its newest message";
    EXPECT_EQ(page->model()->itemCount(), 32);

    // The top is further from the end than the 120 pixels within which the view follows.
    bar->setValue(0);
    addStaffMessages(threadId, 1);
    await(page->load(true));
    test::viewsSettled();
    EXPECT_EQ(page->model()->itemCount(), 33);
    EXPECT_EQ(bar->value(), 0) << "reading older messages, a new one does not pull the view down";

    // 100 pixels from the end is inside the limit of 120. The new message raises the maximum, so
    // the bar can equal it again only if the view has moved.
    bar->setValue(bar->maximum() - 100);
    addStaffMessages(threadId, 1);
    await(page->load(true));
    ASSERT_TRUE(test::spinUntil([&] { return page->model()->itemCount() == 34 && bar->value() == bar->maximum(); }))
        << "within 120 pixels of the end the view follows";
}

TEST_F(MessagesPagesTest, AClosedConversationShowsItsNoteAndAMissingOneEmptiesThePage) {
    const QString threadId = conversation();
    Json state = service().state(QStringLiteral("messages"));
    // Only canReply changes and the status is left alone, so the note depends on this flag.
    state["u1"]["threads"][threadId.toStdString()]["canReply"] = false;
    service().setState(QStringLiteral("messages"), state);
    auto* page = show(new MessageThreadPage(container(), threadId));
    ASSERT_TRUE(test::spinUntil([&] { return page->findChild<QLabel*>("message-thread-closed") != nullptr; }));
    // Shows that a local copy exists, without which its absence at the end would prove nothing.
    EXPECT_TRUE(await(repository()->storedThread(threadId)));
    // The service now knows no threads at all. The reload has to clear the page and the stored
    // copy too, or the old conversation would come back from storage.
    service().setState(QStringLiteral("messages"), Json::object());
    await(page->load());
    EXPECT_TRUE(page->messages().empty());
    EXPECT_FALSE(page->thread());
    EXPECT_FALSE(page->errorText().isEmpty());
    EXPECT_FALSE(await(repository()->storedThread(threadId)));
}

TEST_F(MessagesPagesTest, TheInboxFoldsAThreadAndMarksOpenedNotificationsRead) {
    conversation("Billing");
    auto* page = show(new NotificationsPage(container()));
    QAbstractItemModelTester tester(page->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(test::spinUntil([&] { return !page->loading() && page->rows().size() == 2; }));
    // A copy, because the page replaces its rows when it reloads, while welcome points into this
    // vector until the end of the test.
    const std::vector<MessageInboxItem> rows = page->rows();
    EXPECT_EQ(page->model()->keys(), (QStringList{rows[0].id, rows[1].id})) << "the list shows the merged order";
    ASSERT_TRUE(test::spinUntil([&] { return !page->rowRect(0).isEmpty() && !page->rowRect(1).isEmpty(); }));
    // Whether the row at `position` is painted with the unread dot where an unread row has it.
    const auto dotShown = [&](int position) {
        // The layout is asked for with unread forced on, since the dot's place is optional and is
        // needed for a read row as well. The pixel at its centre then tells whether the dot was
        // painted.
        const auto& row = inboxEntryItem(page->model()->entries()[position].item);
        MessageInboxItem unreadLook = row;
        unreadLook.unread = true;
        const InboxRowLayout layout = inboxRowLayout(page->list(), unreadLook, page->rowTexts(row), page->rowRect(position));
        const QImage shown = page->list()->viewport()->grab().toImage();
        return shown.pixelColor(layout.unreadDot->center()) == AppTheme::of(page)->scheme.error;
    };
    // A row is read as its texts, and as unread while its dot shows.
    const auto spoken = [&](int position) {
        return page->model()->index(page->model()->itemRow(position)).data(Qt::AccessibleTextRole).toString();
    };
    const auto expectedSpoken = [&](int position, bool unread) {
        // The texts come from the page's current rows, so the check also holds after a reload. An
        // unread row reads "title, time, subtitle, Unread", and the check for empty texts keeps
        // two blank strings from matching.
        const InboxRowTexts texts = page->rowTexts(page->rows()[position]);
        EXPECT_FALSE(texts.title.isEmpty() || texts.time.isEmpty() || texts.subtitle.isEmpty());
        return QStringList{texts.title, texts.time, texts.subtitle}.join(QStringLiteral(", ")) +
               (unread ? QStringLiteral(", ") + appInlineText(page, "未读", "未讀", "Unread") : QString());
    };
    EXPECT_TRUE(rows[0].unread && rows[1].unread);
    EXPECT_TRUE(dotShown(0) && dotShown(1));
    EXPECT_EQ(spoken(0), expectedSpoken(0, true));
    EXPECT_EQ(spoken(1), expectedSpoken(1, true));
    // Found by kind and not by position, so the click does not depend on which row is listed
    // first.
    const auto welcome = std::find_if(rows.begin(), rows.end(), [](const MessageInboxItem& row) { return !row.isThread(); });
    ASSERT_NE(welcome, rows.end());
    // A click on the row opens it.
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                      page->rowRect(int(welcome - rows.begin())).center());
    ASSERT_TRUE(test::spinUntil([&] { return test::shownRoute() != nullptr; }));
    auto* done = test::shownRoute()->findChild<QPushButton*>("notification-detail-done");
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    // Marking as read and the reload finish at different times, so all the signs are awaited
    // together. The row count stays at 2: a read notification keeps its place in the list.
    ASSERT_TRUE(test::spinUntil([&] {
        return service().requests("POST", QStringLiteral("/api/notifications/%1/read").arg(welcome->id)).size() == 1 &&
               page->rows().size() == 2 &&
               !page->loading() && !page->rows()[1].unread;
    }));
    EXPECT_EQ(service().requests("POST", QStringLiteral("/api/notifications/%1/read").arg(welcome->id)).size(), 1);
    int unread = 0;
    for (const MessageInboxItem& row : page->rows()) {
        unread += row.unread ? 1 : 0;
    }
    // Opening the notification leaves the conversation unread.
    EXPECT_EQ(unread, 1);
    ASSERT_TRUE(test::spinUntil([&] { return !page->rowRect(1).isEmpty(); }));
    EXPECT_TRUE(dotShown(0));
    EXPECT_FALSE(dotShown(1)) << "the read row is painted without its dot";
    EXPECT_EQ(spoken(0), expectedSpoken(0, true));
    EXPECT_EQ(spoken(1), expectedSpoken(1, false)) << "the read row is read without its unread state";
}

TEST_F(MessagesPagesTest, NotificationIdsThatAreNoPathSegmentSendNothingAndSayWhy) {
    Json notifications = Json::array();
    qint64 at = 1765000000000;
    // None of these can stand as a path segment: an empty id leaves a double slash, and URL rules
    // resolve dots away, so /api/notifications/../read would become /api/read.
    for (const char* id : {"", ".", ".."}) {
        notifications.push_back(Json{{"notificationId", id},
                                     {"title", std::string("Notice ") + id},
                                     {"message", "text"},
                                     {"createdAt", at++},
                                     {"readAt", nullptr},
                                     {"targetType", "SYSTEM_NOTICE"},
                                     {"targetId", nullptr}});
    }
    service().setState("messages", Json{{"u1", Json{{"threads", Json::object()},
                                                    {"messages", Json::object()},
                                                    {"sent", Json::object()},
                                                    {"attachments", Json::object()},
                                                    {"notifications", notifications},
                                                    {"next", 1}}}});
    auto* page = show(new NotificationsPage(container()));
    ASSERT_TRUE(test::spinUntil([&] { return !page->loading() && page->rows().size() == 3; }));
    ASSERT_TRUE(test::spinUntil([&] { return !page->rowRect(2).isEmpty(); }));
    // The list's opening requests lie before this mark, so only what follows the clicks is judged.
    const qsizetype before = service().requests().size();
    const auto snackText = [] {
        QString text;
        // Looks through all top-level windows and skips hidden bars. The result is empty when no
        // bar is visible, which keeps the wait below running.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* bar : top->findChildren<RefreshSnackBar*>()) {
                if (bar->isVisible()) {
                    text = bar->text();
                }
            }
        }
        return text;
    };
    for (int position = 0; position < 3; ++position) {
        const QString id = page->rows()[position].id;
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, page->rowRect(position).center());
        EXPECT_TRUE(test::spinUntil([&] { return snackText().startsWith("请求路径中的标识无效，请求未发送"); }))
            << "id \"" << id.toStdString() << "\" shows " << snackText().toStdString();
        // Without hiding the bar, the next pass would find this message still on screen and
        // succeed even if its own click did nothing.
        for (auto* bar : window_->widget.window()->findChildren<RefreshSnackBar*>()) {
            bar->hide();
        }
    }
    for (const test::RecordedRequest& request : service().requests().mid(before)) {
        // Only the list's own reads: nothing of one notification, nothing marked.
        EXPECT_TRUE(request.method == "GET" && (request.path == "/api/notifications" ||
                                                request.path == "/api/notifications/unread-count" ||
                                                !request.path.startsWith("/api/notifications")))
            << request.method.toStdString() << " " << request.path.toStdString();
    }
}

TEST(MessageInboxEntriesTest, RowsBecomeEntriesByIdAndChangedRowsAreNotTheSame) {
    // The title is the same for all rows, so two of them differ only by the id, time and unread
    // state given.
    const auto row = [](const char* id, qint64 time, bool unread) {
        MessageInboxItem item;
        item.id = QString::fromLatin1(id);
        item.title = QStringLiteral("Hello");
        item.timestamp = time;
        item.unread = unread;
        return item;
    };
    // The second row has the later time, yet the entries keep the order they were given in.
    std::vector<PagedListEntry> entries = messageInboxEntries({row("thread:7", 5, true), row("n1", 9, false)});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, QStringLiteral("thread:7"));
    EXPECT_EQ(entries[1].key, QStringLiteral("n1"));
    EXPECT_EQ(inboxEntryItem(entries[1].item).timestamp, 9) << "each entry holds its own row";
    // A copy of an item outlives the entries it came from, as the list's moves and replaces need.
    const std::any kept = entries[1].item;
    // Starts with the other row, so that assigning over an existing item is covered as well as the
    // copy above. clear() then destroys the originals, and both copies must still hold n1.
    std::any assigned = entries[0].item;
    assigned = entries[1].item;
    entries.clear();
    EXPECT_EQ(inboxEntryItem(kept).id, QStringLiteral("n1"));
    EXPECT_EQ(inboxEntryItem(assigned).timestamp, 9);
    EXPECT_TRUE(messageInboxEntries({}).empty());
    struct Case {
        const char* what;
        MessageInboxItem other;
        bool same;
    };
    MessageInboxItem withThread = row("thread:7", 5, true);
    // This row differs from the first case only by having a record, where the others have none.
    withThread.thread = std::make_shared<const Json>(Json{{"status", "CLOSED"}});
    const Case cases[] = {
        {"the same values", row("thread:7", 5, true), true},
        {"read now", row("thread:7", 5, false), false},
        {"a newer message", row("thread:7", 6, true), false},
        {"another record", withThread, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameInboxRow(row("thread:7", 5, true), c.other), c.same) << c.what;
    }
    // The two records are separate objects with equal content, so the comparison must look at the
    // content. Comparing pointers would make each reload look like a change.
    MessageInboxItem decodedAgain = withThread;
    decodedAgain.thread = std::make_shared<const Json>(*withThread.thread);
    EXPECT_TRUE(sameInboxRow(withThread, decodedAgain)) << "the same record decoded again";
    decodedAgain.thread = std::make_shared<const Json>(Json{{"status", "OPEN"}});
    EXPECT_FALSE(sameInboxRow(withThread, decodedAgain)) << "a changed record decoded again";
}

}  // namespace
}  // namespace verdane
