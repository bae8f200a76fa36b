// The chat page against the test service: a sent turn streams and is then
// replaced by the stored conversation; one code point over the limit refuses
// sending; archiving brings the restore button; the window at 840 turns the
// stand-alone page into the agent centre; deleting the open conversation in
// the centre goes back to the agents; a long streamed answer keeps a chat at
// its end and leaves a user who scrolled up in place. Pictures of its states
// for the gallery.
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_copy_button.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "features/agent_center/presentation/pages/agent_center_page.h"
#include "features/agent_center/presentation/pages/agent_chat_page.h"
#include "features/agent_center/presentation/widgets/agent_chat_message_list.h"
#include "features/agent_center/presentation/widgets/chat_bubble.h"
#include "features/agent_center/presentation/widgets/chat_input_bar.h"
#include "features/agent_center/presentation/widgets/chat_turn_delegate.h"
#include "tests/features/agent_center/presentation/agent_pages_fixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class AgentChatPageTest : public AgentPagesTest {
protected:
    // Without a conversation the page opens a new chat. The return waits for the agent alone, so a
    // test that needs the stored turns has to wait for the "turns" area itself.
    AgentChatPage* chat(std::optional<QString> conversation = std::nullopt, QSize size = {720, 900}) {
        auto* page = show(new AgentChatPage(container(), {.parameters = {.agentCode = QStringLiteral("coach"),
                                                                         .conversationId = conversation}}),
                          size);
        EXPECT_TRUE(spinUntil([page] { return page->state()->agent().has_value(); }));
        return page;
    }
    // Replaces the whole text of the field rather than adding to it, so a second call starts
    // afresh.
    static void type(AgentChatPage* page, const QString& text) { page->input()->field()->setPlainText(text); }
};

TEST_F(AgentChatPageTest, ASentTurnStreamsThenShowsTheStoredConversation) {
    plan(Json{{"reply", "Hello there"}});
    AgentChatPage* page = chat();
    // The tester watches the model through the whole exchange and aborts on an inconsistent signal
    // or index, for instance while the pending turns are swapped for the stored ones.
    QAbstractItemModelTester tester(page->messageList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(page->areaKind(), QStringLiteral("empty"));
    type(page, QStringLiteral("hi coach"));
    ASSERT_TRUE(spinUntil([page] { return page->input()->sendButton()->isEnabled(); }));
    QTest::mouseClick(page->input()->sendButton(), Qt::LeftButton);
    // Three conditions are needed: the end of sending alone would let the test look at the turns
    // before the stored conversation had been read back.
    ASSERT_TRUE(spinUntil([page] {
        const AgentChatState& s = page->state()->state();
        return !s.sending && s.conversation.has_value() && !s.loading;
    }));
    runPendingEvents();
    EXPECT_EQ(page->areaKind(), QStringLiteral("turns"));
    // The keys tell the two kinds of turn apart: a turn not yet stored has a key starting with
    // "pending-". Exactly two must remain, so the reload may neither double a turn nor lose one.
    const QStringList keys = page->messageList()->model()->keys();
    ASSERT_EQ(keys.size(), 2);
    for (const QString& key : keys) {
        EXPECT_FALSE(key.startsWith(QStringLiteral("pending-"))) << "the reload replaced the pending turns";
    }
    // Sending has to empty the field, or the same message could be sent twice by a second click.
    EXPECT_TRUE(page->input()->field()->toPlainText().isEmpty());
    shoot(QStringLiteral("chat-conversation-light"));
}

TEST_F(AgentChatPageTest, OneCodePointOverTheLimitRefusesSending) {
    AgentChatPage* page = chat();
    // 2000 characters is the last length allowed, so the button must still work and the counter
    // must keep its normal colour.
    type(page, QString(2000, QLatin1Char('x')));
    runPendingEvents();
    EXPECT_TRUE(page->input()->sendButton()->isEnabled()) << "exactly at the limit";
    EXPECT_FALSE(page->input()->counterInErrorColour());
    // The active button is filled in the primary colour, its on-primary icon drawn on the fill.
    const AppColorScheme& scheme = AppTheme::of(page)->scheme;
    EXPECT_EQ(page->input()->sendButton()->size(), QSize(48, 48));
    const QImage active = page->input()->sendButton()->grab().toImage();
    // The sample sits at the middle of the width, 6 pixels below the top edge, where the fill
    // shows above the icon.
    EXPECT_EQ(QColor(active.pixel(active.width() / 2, 6)).rgb(), scheme.primary.rgb()) << "filled";
    bool iconOnFill = false;
    // Looks along the button's middle row for a pixel more than 60 lighter than the primary
    // colour, on Qt's scale of 0 to 255. One such pixel is enough, so the scan does not depend on
    // the icon's exact shape.
    for (int x = 0; x < active.width() && !iconOnFill; ++x) {
        iconOnFill = QColor(active.pixel(x, active.height() / 2)).lightness() > scheme.primary.lightness() + 60;
    }
    EXPECT_TRUE(iconOnFill) << "the icon stands out from the fill";
    // The emoji is one code point but two UTF-16 units. The text is therefore 2002 long as a
    // QString and 2001 long in code points, so the counter text below fails if the page counts
    // with QString::size().
    type(page, QString(2000, QLatin1Char('x')) + QString::fromUtf8("😀"));
    runPendingEvents();
    EXPECT_FALSE(page->input()->sendButton()->isEnabled());
    EXPECT_TRUE(page->input()->counterInErrorColour());
    EXPECT_TRUE(page->input()->tooLongText()->isVisibleTo(page));
    EXPECT_EQ(page->input()->counter()->text(), QStringLiteral("2001/2000"));
    // Converting to UCS-4 counts code points, and all 2001 must still be in the field: going over
    // the limit blocks sending without changing what was typed.
    EXPECT_EQ(page->input()->field()->toPlainText().toUcs4().size(), 2001) << "the text is never cut";
    shoot(QStringLiteral("chat-limit-light"));
}

TEST_F(AgentChatPageTest, ArchivingBringsTheRestoreButtonAndRestoringTheInput) {
    seedConversations(1);
    AgentChatPage* page = chat(QStringLiteral("c0"));
    // The archive action needs a loaded conversation, so the test waits for its turns first.
    ASSERT_TRUE(spinUntil([page] { return page->areaKind() == u"turns"; }));
    auto archiving = page->runMenuAction(QStringLiteral("archive"));
    await(std::move(archiving));
    // The restore button and the input take each other's place, so both are checked on the way
    // there and on the way back. isVisibleTo asks whether a widget would show within the page,
    // whatever the state of the window around it.
    ASSERT_TRUE(spinUntil([page] { return page->restoreButton()->isVisibleTo(page); }));
    EXPECT_FALSE(page->input()->isVisibleTo(page));
    shoot(QStringLiteral("chat-archived-light"));
    QTest::mouseClick(page->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([page] { return page->input()->isVisibleTo(page); }));
    EXPECT_FALSE(page->restoreButton()->isVisibleTo(page));
}

TEST_F(AgentChatPageTest, AWideWindowTurnsTheStandAlonePageIntoTheAgentCentre) {
    // Width alone does not decide. 839 by 600 is one pixel too narrow, 840 by 600 becomes the
    // centre, and 840 by 900 stays a single page although it is as wide.
    const std::pair<QSize, bool> cases[] = {{{839, 600}, false}, {{840, 600}, true}, {{840, 900}, false}};
    for (const auto& [size, centre] : cases) {
        AgentChatPage* page = chat(std::nullopt, size);
        runPendingEvents();
        // The centre may not exist at all on a page that stayed single, so the pointer is tested
        // before its visibility.
        EXPECT_EQ(page->agentCentre() != nullptr && page->agentCentre()->isVisibleTo(page), centre)
            << size.width() << "x" << size.height();
    }
}

TEST_F(AgentChatPageTest, TheDetailsPanelShowsFrom1360UnlessTheUserChose) {
    const std::pair<int, bool> cases[] = {{1359, false}, {1360, true}};
    for (const auto& [width, shown] : cases) {
        auto* centre = show(new AgentCenterPage(container(), {.agentCode = QStringLiteral("coach")}), QSize(width, 800));
        // The embedded chat and its agent arrive after the page is shown; both must be there
        // before the panel is looked at.
        ASSERT_TRUE(spinUntil([centre] { return centre->embeddedChat() && centre->embeddedChat()->state()->agent(); }));
        runPendingEvents();
        EXPECT_EQ(centre->embeddedChat()->detailsPanelShown(), shown) << width;
        if (shown) {
            shoot(QStringLiteral("centre-wide-chat-details-light"));
            // An explicit choice takes precedence over the width: the window is still 1360 wide,
            // where the panel would show by itself, and yet it must stay closed.
            centre->embeddedChat()->state()->setDetailsPanelVisible(false);
            runPendingEvents();
            EXPECT_FALSE(centre->embeddedChat()->detailsPanelShown()) << "closed stays closed whatever the width";
        }
    }
}

TEST_F(AgentChatPageTest, DeletingTheOpenConversationInTheCentreShowsTheAgents) {
    seedConversations(2);
    auto* centre = show(new AgentCenterPage(container(), {.agentCode = QStringLiteral("coach"),
                                                          .conversationId = QStringLiteral("c1")}),
                        QSize(1200, 800));
    ASSERT_TRUE(spinUntil([centre] { return centre->embeddedChat() && centre->embeddedChat()->areaKind() == u"turns"; }));
    // The action is started but not awaited yet: it finishes after the dialog is answered, and the
    // test has to click that answer itself. Awaiting it here would wait for a click that never
    // comes.
    auto deleting = centre->embeddedChat()->runMenuAction(QStringLiteral("delete"));
    // The dialog opens while the action runs, so its route is waited for before the button is
    // searched in it.
    ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
    auto* confirm = shownRoute()->findChild<QPushButton*>(QStringLiteral("conversation-delete-confirm"));
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    await(std::move(deleting));
    // Both selections must be cleared; a leftover conversation id would point at something that no
    // longer exists.
    EXPECT_FALSE(centre->selectedAgentCode());
    EXPECT_FALSE(centre->selectedConversationId());
    // The service's own data is checked too, so a page that merely hides the conversation fails:
    // of the two seeded, one is left.
    EXPECT_TRUE(account()["conversations"].size() == 1);
    shoot(QStringLiteral("centre-wide-agents-light"));
}

TEST_F(AgentChatPageTest, AStreamedAnswerGrowsInItsBubbleUntilTheTurnIsConfirmed) {
    // The list is shown without a chat page, so the test decides exactly which turns it gets and
    // when.
    auto* list = show(new AgentChatMessageList(container()));
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto turn = [](const char* id, const char* role, const QString& content, bool pending) {
        ChatUiMessage message;
        message.id = QString::fromLatin1(id);
        message.role = QString::fromLatin1(role);
        message.content = content;
        message.pending = pending;
        return ChatBubbleParams{.turn = message, .agentCode = QStringLiteral("coach"), .senderName = QStringLiteral("Coach")};
    };
    // The ids stay the same in all steps, the confirmed one included. What differs is the text and
    // the pending flag, so a new bubble in the last step must come from the flag and not from a
    // changed key.
    const auto answer = [&](const QString& text, bool pending) {
        return std::vector<ChatBubbleParams>{turn("pending-user-r1", "USER", QStringLiteral("hi"), pending),
                                             turn("pending-assistant-r1", "ASSISTANT", text, pending)};
    };
    // The answer's row shows this bubble now.
    const auto bubble = [list]() -> ChatBubble* {
        // itemRow turns the turn's position into a row of the model, which need not be the same
        // number. A row that is not built has no widget, and the lambda then returns null.
        auto* row = qobject_cast<PagedListRow*>(list->view()->indexWidget(list->model()->index(list->model()->itemRow(1))));
        return row ? qobject_cast<ChatBubble*>(row->content()) : nullptr;
    };
    // The answer's text as shown, one line per paragraph, however many views hold it.
    const auto shownText = [&] {
        QWidget* body = bubble() ? bubble()->findChild<QWidget*>(QStringLiteral("agent-message-body-pending-assistant-r1"))
                                 : nullptr;
        // The body may be one text view or a container holding several; both forms are reduced to
        // the same plain text, so the steps need not know how the answer is split.
        if (auto* one = qobject_cast<QTextBrowser*>(body)) {
            return one->toPlainText();
        }
        QStringList paragraphs;
        for (QTextBrowser* piece : body ? body->findChildren<QTextBrowser*>() : QList<QTextBrowser*>()) {
            paragraphs.append(piece->toPlainText());
        }
        return paragraphs.join(u'\n');
    };
    // The answer starts out empty, as it does before the first piece of a reply has arrived.
    list->setTurns(answer(QString(), true));
    ASSERT_TRUE(spinUntil([&] { return bubble() != nullptr; }));
    list->setTurns(answer(QStringLiteral("Begin"), true));
    ASSERT_TRUE(spinUntil([&] { return shownText() == u"Begin"; })) << "the first text builds the bubble's text view";
    // Taken after the first text has shown, so the steps compare with the bubble that already
    // holds a text view. The QPointer turns null when its bubble is deleted, so a new bubble at
    // the same address cannot pass for the old one.
    QPointer<ChatBubble> streaming = bubble();

    struct Step {
        QString text;
        bool pending;
        bool sameBubble;
    };
    // The text grows inside a word's line, gains bold markup, opens a second paragraph and extends
    // it, all in the same bubble. The last step keeps the text and just ends the pending state.
    const Step steps[] = {
        {QStringLiteral("Begin with"), true, true},
        {QStringLiteral("Begin with **one** step"), true, true},
        {QStringLiteral("Begin with **one** step\n\nThen"), true, true},
        {QStringLiteral("Begin with **one** step\n\nThen rest"), true, true},
        {QStringLiteral("Begin with **one** step\n\nThen rest"), false, false},  // confirmed: the stored turn gets its own bubble
    };
    for (const Step& step : steps) {
        list->setTurns(answer(step.text, step.pending));
        runPendingEvents();
        // Rules out null before the comparison: with the old bubble deleted and no new one built,
        // two null pointers would count as the same bubble.
        ASSERT_TRUE(bubble()) << step.text.toStdString();
        EXPECT_EQ(bubble() == streaming.data(), step.sameBubble) << step.text.toStdString();
        // The views show formatted text, so the expected string drops the bold marks and joins
        // paragraphs with one line break: "Begin with **one** step\n\nThen" becomes "Begin with
        // one step\nThen".
        EXPECT_EQ(shownText(), QString(step.text).remove(QStringLiteral("**")).replace(QStringLiteral("\n\n"), QStringLiteral("\n")))
            << step.text.toStdString();
        auto* copy = bubble()->findChild<AppCopyButton*>(QStringLiteral("agent-message-copy-pending-assistant-r1"));
        ASSERT_TRUE(copy);
        // The clipboard text is compared with the Markdown source, bold marks included, and must
        // keep up with the stream. Matching the end leaves room for anything the button puts in
        // front.
        EXPECT_TRUE(copy->clipboardText().endsWith(step.text)) << "the copy button copies what is shown";
    }
}

// A long conversation opened at its end builds the bubbles the end shows, not
// the many more that a uniform guess of their heights would bring into reach;
// the guesses stay near the heights the built bubbles take.
TEST_F(AgentChatPageTest, ALongConversationOpenedAtItsEndBuildsOnlyTheBubblesNearTheEnd) {
    auto* list = show(new AgentChatMessageList(container()), QSize(720, 900));
    std::vector<ChatBubbleParams> turns;
    // Short questions alternate with much taller answers, so a single height guessed for all turns
    // would be wrong for both kinds.
    for (int i = 0; i < 200; ++i) {
        ChatUiMessage message;
        message.id = QStringLiteral("m%1").arg(i);
        message.role = i % 2 == 0 ? QStringLiteral("USER") : QStringLiteral("ASSISTANT");
        message.content = i % 2 == 0 ? QStringLiteral("How do I keep going when the week gets busy?")
                                     : QStringLiteral("Keep it **small**.\n\n1. Write down what you did.\n2. Note one good "
                                                      "thing.\n\n> A little, often, goes further than a lot, rarely.");
        turns.push_back({.turn = message, .agentCode = QStringLiteral("coach"), .senderName = QStringLiteral("Coach")});
    }
    // A copy is kept because the vector is moved into the list, while the height comparison at the
    // end still needs the parameters.
    const std::vector<ChatBubbleParams> shown = turns;
    // Every bubble built on the way is shown once, even the ones dropped again.
    struct BuiltBubbles : QObject {
        int count = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            // Counts a bubble when it receives its show event. Returning false passes the event
            // on, so that watching does not change what happens.
            count += event->type() == QEvent::Show && qobject_cast<ChatBubble*>(watched) ? 1 : 0;
            return false;
        }
    } built;
    // Installed on the application, the filter sees the events of widgets that do not exist yet,
    // and it is in place before the turns are set.
    qApp->installEventFilter(&built);
    list->setTurns(std::move(turns));
    // As the page does while it follows the end: again once the built bubbles took their heights.
    for (int jump = 0; jump < 3 && (jump == 0 || list->distanceToEnd() > 0); ++jump) {
        list->jumpToEnd();
        runPendingEvents();
    }
    // Removed before the checks, so that bubbles shown later do not add to the count.
    qApp->removeEventFilter(&built);
    EXPECT_EQ(list->distanceToEnd(), 0);
    EXPECT_LE(built.count, 16) << "about a viewport and its margins of bubbles";
    const QFontMetrics metrics(list->view()->font());
    const int width = list->view()->viewport()->width();
    int compared = 0;
    for (int i = 0; i < 200; ++i) {
        auto* row = qobject_cast<PagedListRow*>(list->view()->indexWidget(list->model()->index(list->model()->itemRow(i))));
        // Rows that were never built have no real height to compare with, and most of the 200 are
        // expected to be like that.
        if (!row) {
            continue;
        }
        const int built = row->height();
        const int guessed = guessedChatTurnHeight(shown[std::size_t(i)], width, metrics);
        // The two checks keep the guess within a factor of two either way: for a bubble 100 high,
        // guesses from 51 to 199 pass.
        EXPECT_GT(guessed * 2, built) << i;
        EXPECT_LT(guessed, built * 2) << i;
        ++compared;
    }
    // Guards against a loop that skipped all the rows, which would pass without having compared
    // anything.
    EXPECT_GT(compared, 0);
}

// A long answer streamed in small pieces, as a slow network brings it. The
// bubble takes its new heights after each jump to the end, and the stored
// turn that replaces it starts from a guessed height.
class AgentChatFollowTest : public AgentChatPageTest {
protected:
    static constexpr int kSegments = 300;
    // Set by startLongAnswer, which therefore has to run before the other helpers; they use the
    // pointer without testing it.
    AgentChatPage* page = nullptr;

    // Sends the question and returns while the answer is still on its way, so that the tests can
    // act during the stream.
    void startLongAnswer() {
        QStringList segments;
        for (int i = 0; i < kSegments; ++i) {
            segments.append(QStringLiteral("第%1段 今天 练了 一会儿，感觉 很好。").arg(i));
        }
        // The 300 segments come to a little over 16,000 bytes of UTF-8, as a Chinese character
        // takes three. In pieces of 700 bytes that makes about two dozen or more, enough to look
        // at the list many times on the way.
        plan(Json{{"reply", segments.join(QStringLiteral("\n\n")).toStdString()}, {"chunkBytes", 700}, {"dripMs", 5}});
        page = chat();
        type(page, QStringLiteral("tell me a long story"));
        ASSERT_TRUE(spinUntil([this] { return page->input()->sendButton()->isEnabled(); }));
        QTest::mouseClick(page->input()->sendButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([this] { return page->state()->state().sending; }));
    }
    // Empty until the last turn belongs to the assistant, so the user's own question is not
    // mistaken for the start of the answer.
    QString streamed() const {
        const QList<ChatUiMessage>& turns = page->state()->state().messages;
        return turns.isEmpty() || turns.back().role != u"ASSISTANT" ? QString() : turns.back().content;
    }
    // Sending is over, the conversation is known and its reload has ended. Without the last
    // condition, the pending turns might still be on show.
    bool finished() const {
        const AgentChatState& s = page->state()->state();
        return !s.sending && s.conversation.has_value() && !s.loading;
    }
    // Spins until the answer shows segment `segment` or the turn is stored; false once stored.
    bool streamUntil(int segment) {
        // The character right after the number keeps segment 10 from matching segment 100. The
        // finished state also ends the wait, so a fast stream does not run into the 15 seconds.
        EXPECT_TRUE(spinUntil([&] { return finished() || streamed().contains(QStringLiteral("第%1段").arg(segment)); }, 15000));
        return !finished();
    }
    void finish() {
        ASSERT_TRUE(spinUntil([this] { return finished(); }, 15000));
        // The state can be final before the widgets are; the stored bubble still has to take its
        // real height, so the views must settle before positions are measured.
        ASSERT_TRUE(viewsSettled());
    }
    // The text view showing `text` in the last turn's bubble, if one is built.
    QTextBrowser* lastTurnView(const QString& text) const {
        PagedListModel* model = page->messageList()->model();
        // The position of the last entry is turned into a row of the model. Its widget may be
        // missing when the row is out of reach, and the search then runs over an empty list and
        // gives null.
        auto* row = qobject_cast<PagedListRow*>(
            page->messageList()->view()->indexWidget(model->index(model->itemRow(int(model->entries().size()) - 1))));
        for (QTextBrowser* view : row ? row->findChildren<QTextBrowser*>() : QList<QTextBrowser*>()) {
            if (view->toPlainText().contains(text)) {
                return view;
            }
        }
        return nullptr;
    }
};

TEST_F(AgentChatFollowTest, AChatAtItsEndStaysThereWhileALongAnswerStreamsAndOnceItIsStored) {
    startLongAnswer();
    AgentChatMessageList* list = page->messageList();
    // Looked at between the steps of the event loop, wherever the answer has got to.
    int sampled = 0;
    // Looks at every tenth segment from 10 to 290, 29 times at most. The loop ends early once the
    // turn is stored, because streamUntil then returns false.
    for (int segment = 10; segment < kSegments && streamUntil(segment); segment += 10) {
        EXPECT_EQ(list->distanceToEnd(), 0) << "at segment " << segment;
        ++sampled;
    }
    // Without this count the test could pass on a stream that ended before the list had been
    // looked at even once.
    EXPECT_GE(sampled, 10) << "the answer is checked while it streams";
    finish();
    // Following must still be on after the stored turn has replaced the streamed one, although no
    // user input asked for it again.
    EXPECT_TRUE(page->state()->state().autoFollow);
    EXPECT_EQ(list->distanceToEnd(), 0);
    // The segments are numbered from 0, so the last one is 299.
    QTextBrowser* last = lastTurnView(QStringLiteral("第%1段").arg(kSegments - 1));
    ASSERT_TRUE(last) << "the stored answer's bubble is built and ends with the last segment";
    QWidget* viewport = list->view()->viewport();
    // The lower edge of the text view, in the viewport's coordinates. It must lie below the top
    // and no lower than the viewport's height; this catches a list that reports its end while
    // showing blank space or an earlier part.
    const int bottom = last->mapTo(viewport, QPoint(0, last->height())).y();
    EXPECT_TRUE(bottom > 0 && bottom <= viewport->height())
        << "the answer's end shows, at " << bottom << " of " << viewport->height();
}

TEST_F(AgentChatFollowTest, AUserWhoScrolledUpWhileTheAnswerStreamsStaysWhereTheyAre) {
    startLongAnswer();
    AgentChatMessageList* list = page->messageList();
    // Far enough into the answer to have something to scroll, yet the turn must still be running,
    // or there would be no growth left to test against.
    ASSERT_TRUE(streamUntil(80));
    runPendingEvents();
    // The list needs room above the end, or the wheel steps below would hardly move it.
    ASSERT_GT(list->view()->verticalScrollBar()->maximum(), 600) << "the answer is taller than the list";
    QWidget* viewport = list->view()->viewport();
    const QPoint at = viewport->rect().center();
    for (int step = 0; step < 3; ++step) {
        // A positive angle of 120 is one notch of an ordinary wheel, scrolling up. Three of them
        // are sent to the viewport as real events, so the page has to notice the user's move by
        // itself.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    runPendingEvents();
    // Scrolling up must switch following off; the rest of the test depends on that.
    EXPECT_FALSE(page->state()->state().autoFollow);
    // The scroll bar's value counts from the top. When the answer grows below, its maximum rises
    // while this value has to stay the same, which keeps the same text in front of the user.
    const int offset = list->view()->verticalScrollBar()->value();
    ASSERT_GT(list->distanceToEnd(), 0);
    // Checks segments 100, 140, 180, 220 and 260, as far as the stream still runs when they are
    // reached.
    for (int segment = 100; segment < kSegments && streamUntil(segment); segment += 40) {
        runPendingEvents();
        EXPECT_EQ(list->view()->verticalScrollBar()->value(), offset) << "at segment " << segment;
    }
    // The hardest moment for the position is the end: the stored turn replaces the streamed bubble
    // and starts from a guessed height, and the offset must survive that too.
    finish();
    EXPECT_EQ(list->view()->verticalScrollBar()->value(), offset);
    EXPECT_GT(list->distanceToEnd(), 0);
}

TEST(StreamedMarkdownPieces, SplitsAtBlankLinesOutsideFencedCode) {
    struct Case {
        const char* name;
        QString content;
        QStringList pieces;
    };
    // A blank line closes a piece and is not part of it, while a single line break stays inside:
    // "One\n\nTwo\nstill two" gives "One" and "Two\nstill two". Between fence marks, backticks or
    // tildes, blank lines are kept, and a fence still open at the end takes all that follows into
    // its piece.
    const Case cases[] = {
        {"nothing yet", QString(), {}},
        {"one open paragraph", QStringLiteral("Begin with"), {QStringLiteral("Begin with")}},
        {"a blank line starts the next", QStringLiteral("One\n\nTwo\nstill two"),
         {QStringLiteral("One"), QStringLiteral("Two\nstill two")}},
        {"a trailing blank line opens nothing", QStringLiteral("One\n\n"), {QStringLiteral("One")}},
        {"several blank lines are one break", QStringLiteral("One\n\n\n\nTwo"), {QStringLiteral("One"), QStringLiteral("Two")}},
        {"a list stays whole", QStringLiteral("1. a\n2. b\n\nAfter"), {QStringLiteral("1. a\n2. b"), QStringLiteral("After")}},
        {"fenced code keeps its blank lines", QStringLiteral("```\nx = 1\n\ny = 2\n```\n\nDone"),
         {QStringLiteral("```\nx = 1\n\ny = 2\n```"), QStringLiteral("Done")}},
        {"an unclosed fence holds the rest", QStringLiteral("~~~\nx\n\ny"), {QStringLiteral("~~~\nx\n\ny")}},
    };
    for (const Case& c : cases) {
        // The case's name is printed with a failure, as all the cases share this one check.
        EXPECT_EQ(streamedMarkdownPieces(c.content), c.pieces) << c.name;
    }
}

}  // namespace
}  // namespace verdane::test
