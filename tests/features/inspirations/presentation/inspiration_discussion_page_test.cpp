// The discussion page opened by its address (nothing to go back to) over the
// test service's scripted discussion: a branch that can go on, or whose
// analysis still runs, is the stand-alone conversation view; any other is the
// read-only screen with its text; a failed read is the error panel whose
// retry reads again; and back goes to the record's detail page either way.
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/inspirations/presentation/pages/inspiration_discussion_page.h"
#include "tests/features/inspirations/inspiration_fixture.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QToolButton>

namespace verdane::test {
namespace {

// The ids r1 and c1 must match the address in open() and the fields in answer(); otherwise the
// page's read would miss the scripted discussion.
const QString kDiscussionPath = QStringLiteral("/api/inspirations/r1/discussions/c1");

// Scripts the discussion's answer, opens the page through a real router and window, and offers
// helpers to press back and read visible text. A test calls answer() before open(), since opening
// the page starts its read.
class InspirationDiscussionPageTest : public InspirationTest {
protected:
    // The window holds a RouterView built on *router_, so the window goes first. Both go before
    // the base teardown because the page was given the app's container.
    void TearDown() override {
        window_.reset();
        router_.reset();
        InspirationTest::TearDown();
    }
    // The discussion's answer for the next `times` reads (every one when none).
    void answer(Json fields, std::optional<int> times = std::nullopt) {
        // The shared fields carry no status and no agent code; each test adds its own, and
        // update() overrides a field given twice.
        Json discussion{{"conversationId", "c1"}, {"inspirationId", "r1"}, {"requestId", "q1"}, {"sourceVersion", 1},
                        {"initialInvocationId", "i1"}, {"sourceTitle", "Walk"}};
        discussion.update(fields);
        service().script(
            {.method = "GET", .path = kDiscussionPath, .times = times, .envelope = Envelope{.data = discussion}});
    }
    // The discussion opened by its address in an English window.
    InspirationDiscussionPage* open() {
        RouterConfig config;
        // Starting directly at the discussion leaves no earlier page in the router, so back has to
        // work out the record's address itself.
        config.initialLocation = QStringLiteral("/inspirations/r1/discussions/c1");
        // The record's own route just shows its location in a label, which is enough because the
        // tests check where the router went and not what is drawn there.
        config.routes = {GoRoute{QStringLiteral("/inspirations/:id"), {},
                                 [](const RouteState& state) { return new QLabel(state.location); }},
                         GoRoute{QStringLiteral("/inspirations/:id/discussions/:conversationId"), {},
                                 [this](const RouteState& state) {
                                     // The builder keeps the page in page_ while handing it to the
                                     // router, which is how the helpers reach it.
                                     return page_ = new InspirationDiscussionPage(
                                                container(), state.pathParameters.value(QStringLiteral("id")),
                                                state.pathParameters.value(QStringLiteral("conversationId")));
                                 }}};
        router_ = std::make_unique<AppRouter>(std::move(config));
        window_ = std::make_unique<ThemedWindow>(AppThemePreset::classicLight, QSize(720, 800));
        // The expected texts in the tests are English, so the locale must not depend on the
        // machine.
        window_->widget.setLocale(QLocale(QLocale::English));
        publishApp(&window_->widget);
        auto* layout = new QVBoxLayout(&window_->widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new RouterView(*router_));
        // Lets queued events run before page_ is returned. The read may still be going on, so
        // callers wait for its result themselves.
        runPendingEvents();
        return page_;
    }
    // Back in the bar on top, then where the router went.
    QString goBack() {
        QToolButton* back = nullptr;
        // More than one bar can exist below the page, for instance when the chat is shown inside
        // it, so hidden ones are passed over.
        for (auto* bar : page_->findChildren<AppRefreshAppBar*>()) {
            if (bar->isVisible()) {
                back = bar->findChild<QToolButton*>(QStringLiteral("desktop-back-button"));
            }
        }
        // An EXPECT and a null check are used because a fatal ASSERT cannot be used in a function
        // that returns a value.
        EXPECT_NE(back, nullptr) << "no back button";
        if (back) {
            back->click();
        }
        runPendingEvents();
        return router_->location();
    }
    QString shownText(const char* name) {
        // A label that is missing, hidden or blank gives an empty string, so callers can use
        // isEmpty() to mean that no text is shown.
        auto* label = page_->findChild<QLabel*>(QLatin1String(name));
        return label && label->isVisible() ? label->text() : QString();
    }

    std::unique_ptr<AppRouter> router_;
    std::unique_ptr<ThemedWindow> window_;
    InspirationDiscussionPage* page_ = nullptr;
};

TEST_F(InspirationDiscussionPageTest, AConversationThatGoesOnOrStillRunsIsTheStandAloneChat) {
    struct Case {
        const char* name;
        Json fields;
        bool chat;
        const char* status;  // the read-only screen's text
    };
    // The chat needs an agent code, a status of SUCCEEDED or RUNNING, and no deletion. A success
    // without an agent code reads the same as a failure, and deletion wins over a success with
    // one. An empty status means the read-only text must not be visible.
    const Case cases[] = {
        {"succeeded", {{"initialStatus", "SUCCEEDED"}, {"agentCode", "inspiration-analysis"}}, true, ""},
        {"running", {{"initialStatus", "RUNNING"}, {"agentCode", "inspiration-analysis"}}, true, ""},
        {"no agent", {{"initialStatus", "SUCCEEDED"}},
         false,
         "This analysis did not complete. The original text and failure record are preserved. You can choose to "
         "start a new analysis."},
        {"failed", {{"initialStatus", "FAILED"}, {"agentCode", "inspiration-analysis"}},
         false,
         "This analysis did not complete. The original text and failure record are preserved. You can choose to "
         "start a new analysis."},
        {"deleted",
         {{"initialStatus", "SUCCEEDED"}, {"agentCode", "inspiration-analysis"}, {"deleted", true},
          {"sourceContent", "The walk by the river"}},
         false, "This discussion was deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted for one read, so a case's answer is used up before the next case sets its own.
        answer(c.fields, 1);
        open();
        // The read ends later than open(), so this waits for either outcome. Waiting just for the
        // expected one would turn a wrong screen into a timeout instead of a clear mismatch below.
        ASSERT_TRUE(spinUntil([&] {
            return page_->findChild<QWidget*>(QStringLiteral("agent-chat-page")) ||
                   !shownText("inspiration-discussion-status").isEmpty();
        }));
        const bool chat = page_->findChild<QWidget*>(QStringLiteral("agent-chat-page")) != nullptr;
        EXPECT_EQ(chat, c.chat);
        EXPECT_EQ(shownText("inspiration-discussion-status"), QString::fromUtf8(c.status));
        // The deleted case is the one that carries the analysed text, which must stay readable
        // under its heading after the deletion.
        if (c.fields.contains("sourceContent")) {
            bool heading = false;
            for (auto* label : page_->findChildren<QLabel*>()) {
                heading = heading || label->text() == u"Original text for this analysis";
            }
            EXPECT_TRUE(heading) << "the analysed text under its heading";
        }
        EXPECT_EQ(goBack(), QStringLiteral("/inspirations/r1"));
    }
}

TEST_F(InspirationDiscussionPageTest, AFailedReadShowsTheErrorPanelAndItsRetryReadsAgain) {
    // The order of the two scripts matters: the 500 answers the first read and is then used up,
    // which leaves the valid discussion for the retry.
    service().script({.method = "GET", .path = kDiscussionPath, .times = 1, .status = 500, .body = "{}"});
    answer({{"initialStatus", "FAILED"}});
    open();
    QPushButton* retry = nullptr;
    // The button is looked up again on each pass, because the panel appears only after the read
    // has failed.
    ASSERT_TRUE(spinUntil([&] {
        retry = page_->findChild<QPushButton*>(QStringLiteral("operation-error-retry"));
        return retry && retry->isVisible();
    }));
    // While the error panel is up, no discussion status may show beside it.
    EXPECT_TRUE(shownText("inspiration-discussion-status").isEmpty());
    retry->click();
    ASSERT_TRUE(spinUntil([&] { return !shownText("inspiration-discussion-status").isEmpty(); }));
    // Exactly two reads, the failed one and the one from the click: the page does not repeat a
    // failed read by itself.
    EXPECT_EQ(service().requests(QStringLiteral("GET"), kDiscussionPath).size(), 2);
    EXPECT_EQ(goBack(), QStringLiteral("/inspirations/r1"));
}

}  // namespace
}  // namespace verdane::test
