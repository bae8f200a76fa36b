// A report about an AI answer against the test service: the device draft, the
// send with its trimmed complaint, and what the journal keeps on a refusal.
#include "features/course_services/application/ai_feedback_controller.h"

#include "features/course_services/application/course_service_providers.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Follows a complaint through the two places that keep it: the draft, written after a pause in
// typing or on leaving, and the journal, which holds a sent request until its outcome is known.
// Each test opens a controller for a subject and compares its state with the stored documents and
// with the requests the service recorded. Opening a second controller on the same subject stands
// for coming back to the page, so whatever it shows must come from storage.
class AiFeedbackControllerTest : public SignedInAppTest {
protected:
    // The timers have to exist before openApp, which puts them into the provider override. The
    // controllers get the same object, so a single advance moves them all.
    void SetUp() override {
        SignedInAppTest::SetUp();
        timers = std::make_shared<ManualTimers>();
        openApp({.signIn = QStringLiteral("u1"), .overrides = {courseServiceTimersProvider.overrideWithValue(timers)}});
        repository = container().read(courseServiceRepositoryProvider);
    }
    // Returns after load() has finished, so a stored draft or pending request is already in the
    // state. The caller owns the controller and can destroy it to simulate leaving the page.
    std::unique_ptr<AiFeedbackController> open(AiFeedbackSubject subject) {
        auto controller = std::make_unique<AiFeedbackController>(repository, std::move(subject), timers);
        await(controller->load());
        return controller;
    }
    // Reads the document store directly, past the controller, and gives nullopt when nothing is
    // stored under the key.
    std::optional<Json> draft(const QString& key) {
        return await(repository->documents()->get(QStringLiteral("ai_feedback_drafts"), key));
    }

    std::shared_ptr<ManualTimers> timers;
    std::shared_ptr<CourseServiceRepository> repository;
};

// The key is "feedback:" followed by the invocation id, which is how the second controller finds
// the first one's draft.
TEST_F(AiFeedbackControllerTest, TheDraftOutlivesThePageAndTheSendIsTrimmed) {
    auto first = open({.invocationId = QStringLiteral("inv-course-1")});
    EXPECT_EQ(first->key(), QStringLiteral("feedback:inv-course-1"));
    ASSERT_TRUE(first->state().target);
    first->setComplaint(QStringLiteral("  The grade ignored my answer.  "));
    // The pause is tested at its edge: nothing is stored at 299 ms, and one more millisecond
    // reaches 300.
    timers->advance(std::chrono::milliseconds(299));
    EXPECT_EQ(draft(first->key()), std::nullopt) << "written 300 ms after the last change";
    timers->advance(std::chrono::milliseconds(1));
    // The timer only starts the write, which finishes asynchronously, so the test waits for the
    // document before it destroys the controller.
    spinUntil([&] { return draft(first->key()).has_value(); });
    first.reset();

    auto again = open({.invocationId = QStringLiteral("inv-course-1")});
    // The draft keeps the outer spaces as typed; they are removed for the request alone, as the
    // stored case shows below.
    EXPECT_EQ(again->state().complaint, QStringLiteral("  The grade ignored my answer.  "));
    EXPECT_FALSE(again->canSubmit()) << "the course asks for consent";
    again->setConsent(true);
    EXPECT_TRUE(again->canSubmit());
    await(again->send(false));
    ASSERT_TRUE(again->state().feedbackCase) << (again->state().error ? "failed" : "");
    EXPECT_EQ((*again->state().feedbackCase)["complaint"], "The grade ignored my answer.");
    const Json body = service().requests(QStringLiteral("POST"), QStringLiteral("/api/ai-feedback")).last().json();
    EXPECT_EQ(body["invocationId"], "inv-course-1");
    EXPECT_FALSE(body.contains("conversationId"));
    EXPECT_EQ(body["courseContextConsent"], true);
    // A successful send clears both stores, so reopening the page would not bring the sent text
    // back.
    EXPECT_EQ(draft(again->key()), std::nullopt);
    EXPECT_EQ(await(repository->pending(again->key())), std::nullopt);
}

// The subject is a conversation and not a course invocation, so the text alone decides and
// setConsent is never called.
TEST_F(AiFeedbackControllerTest, WhatTheSubmitButtonWaitsFor) {
    auto report = open({.conversationId = QStringLiteral("conv-1")});
    ASSERT_TRUE(report->state().target);
    struct Case {
        QString complaint;
        bool submittable;
    };
    // Covers both ends of the range: whitespace alone counts as empty, exactly maxComplaint
    // characters pass and one more does not.
    const Case cases[] = {
        {QStringLiteral("   \n "), false},
        {QStringLiteral("Wrong"), true},
        {QString(AiFeedbackController::maxComplaint, QLatin1Char('x')), true},
        {QString(AiFeedbackController::maxComplaint + 1, QLatin1Char('x')), false},
    };
    for (const Case& c : cases) {
        report->setComplaint(c.complaint);
        EXPECT_EQ(report->canSubmit(), c.submittable) << c.complaint.size();
    }
    // The last case left an overlong text behind, which could not be submitted, so a valid one is
    // set before sending.
    report->setComplaint(QStringLiteral("Wrong"));
    await(report->send(false));
    EXPECT_EQ(service().requests(QStringLiteral("POST"), QStringLiteral("/api/ai-feedback")).last().json()["courseContextConsent"],
              false)
        << "no box is shown, and nothing is consented";
}

// The service refuses once with a 409. That is a definite answer, so the report may be released,
// unlike one whose answer was lost.
TEST_F(AiFeedbackControllerTest, ARefusedReportIsReleasedKeepingTheText) {
    service().script({.method = "POST", .path = QStringLiteral("/api/ai-feedback"), .times = 1, .status = 409,
                      .envelope = Envelope{.code = 409, .message = "duplicate", .errorCode = "AI_FEEDBACK_DUPLICATE"}});
    auto report = open({.invocationId = QStringLiteral("inv-course-2")});
    report->setComplaint(QStringLiteral("Wrong"));
    report->setConsent(true);
    await(report->send(false));
    ASSERT_TRUE(report->state().pending);
    EXPECT_TRUE(report->state().error);
    EXPECT_TRUE(report->canReconcile());
    EXPECT_FALSE(report->canSubmit()) << "locked while the journal holds the request";

    // Reconciling empties the journal and unlocks the form. The text stays, while the consent
    // given for the refused request does not carry over.
    await(report->reconcile());
    EXPECT_FALSE(report->state().pending);
    EXPECT_FALSE(report->state().consent) << "the consent is asked again";
    EXPECT_EQ(report->state().complaint, QStringLiteral("Wrong"));
    EXPECT_EQ(await(repository->pending(report->key())), std::nullopt);
}

// The connection drops before the first byte of the answer, so the controller cannot know whether
// the report was accepted. Releasing it could lead to a second report; the way out is to send the
// same one again.
TEST_F(AiFeedbackControllerTest, ALostAnswerIsRecoveredWithTheSameRequest) {
    service().script({.method = "POST", .path = QStringLiteral("/api/ai-feedback"), .times = 1,
                      .envelope = Envelope{.data = nullptr}, .dropAfterBytes = 0});
    auto report = open({.invocationId = QStringLiteral("inv-3")});
    report->setComplaint(QStringLiteral("Wrong"));
    await(report->send(false));
    ASSERT_TRUE(report->state().pending);
    EXPECT_FALSE(report->canReconcile()) << "the lost request may have arrived";

    auto reopened = open({.invocationId = QStringLiteral("inv-3")});
    EXPECT_EQ(reopened->state().complaint, QStringLiteral("Wrong")) << "from the journal";
    // The true asks for the pending request to be sent again, where the other sends pass false to
    // start a new one.
    await(reopened->send(true));
    ASSERT_TRUE(reopened->state().feedbackCase);
    const QList<RecordedRequest> sent = service().requests(QStringLiteral("POST"), QStringLiteral("/api/ai-feedback"));
    ASSERT_EQ(sent.size(), 2);
    // Equal request ids let the service recognise the repeat as the same report.
    EXPECT_EQ(sent[0].json()["requestId"], sent[1].json()["requestId"]);
}

// The timers are never advanced here, so the draft found at the end was written by leave() and not
// by the pause. Until then the unsaved text blocks the pop.
TEST_F(AiFeedbackControllerTest, LeavingWritesTheDraftFirst) {
    auto report = open({.invocationId = QStringLiteral("inv-4")});
    EXPECT_TRUE(report->canPop()) << "nothing typed";
    report->setComplaint(QStringLiteral("Half a thought"));
    EXPECT_FALSE(report->canPop());
    EXPECT_TRUE(await(report->leave()));
    EXPECT_TRUE(report->canPop());
    EXPECT_EQ((*draft(report->key()))["complaint"], "Half a thought");
}

}  // namespace
}  // namespace verdane::test
