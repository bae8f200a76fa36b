// The consent page's state against the test service: the 8-second poll of a
// running task in the foreground only, the expired quote, and the record
// card after a refused confirm.
#include "features/course_services/application/course_ai_consent_controllers.h"

#include "features/course_services/application/course_service_providers.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Takes a consent from its first load through quote and confirm to the polling of the started
// task. The controller reads time, foreground and the dialog's answer through callbacks, so a test
// steers it by changing the fixture's members or passing an answer. What it did is checked in its
// state and in the requests the service recorded.
class CourseAiConsentControllerTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        timers = std::make_shared<ManualTimers>();
        openApp({.signIn = QStringLiteral("u1")});
        repository = container().read(courseAiConsentRepositoryProvider);
    }
    // The callbacks read the members at each call, so a test can change them after the controller
    // is built. They capture the fixture, which therefore has to outlive the controller.
    std::unique_ptr<CourseAiConsentController> open(const QString& id) {
        auto controller = std::make_unique<CourseAiConsentController>(
            repository, id, timers, [this] { return clock; }, [this] { return foreground; });
        await(controller->load());
        return controller;
    }
    // Counts the GETs of one consent; a load adds one, which makes polls countable.
    int reads(const QString& id) {
        return service().requests(QStringLiteral("GET"), QStringLiteral("/api/course-ai-consents/") + id).size();
    }
    static QCoro::Task<bool> answered(bool yes) { co_return yes; }
    // Stands in for the confirmation dialog. The flag is passed as a parameter and so copied into
    // the coroutine's frame, which keeps the task independent of the lambda's lifetime.
    static CourseAiConsentController::Ask answer(bool yes) {
        return [yes] { return answered(yes); };
    }

    std::shared_ptr<ManualTimers> timers;
    std::shared_ptr<CourseAiConsentRepository> repository;
    // Starts at the real time and then stands still until a test moves it.
    qint64 clock = QDateTime::currentMSecsSinceEpoch();
    bool foreground = true;
};

TEST_F(CourseAiConsentControllerTest, ARunningTaskIsPolledInTheForeground) {
    auto page = open(QStringLiteral("c-summary"));
    EXPECT_EQ(reads("c-summary"), 1);
    EXPECT_TRUE(page->polling());
    timers->advance(std::chrono::milliseconds(7999));
    EXPECT_EQ(reads("c-summary"), 1);
    timers->advance(std::chrono::milliseconds(1));
    // The service records a request before the controller has handled the answer, so the wait also
    // covers busy.
    ASSERT_TRUE(spinUntil([&] { return reads("c-summary") == 2 && !page->state().busy; }));
    EXPECT_TRUE(page->polling());

    foreground = false;
    page->lifecycleChanged(false);
    EXPECT_FALSE(page->polling());
    // 30 seconds would hold three polls of 8 seconds, yet the count has to stay at 2.
    timers->advance(std::chrono::seconds(30));
    EXPECT_EQ(reads("c-summary"), 2);
    foreground = true;
    page->lifecycleChanged(true);
    ASSERT_TRUE(spinUntil([&] { return reads("c-summary") == 3 && !page->state().busy; })) << "an immediate load on return";
    EXPECT_TRUE(page->polling());

    auto settled = open(QStringLiteral("c-old"));
    EXPECT_FALSE(settled->polling()) << "a finished task is not polled";
}

TEST_F(CourseAiConsentControllerTest, AnExpiredQuoteIsDroppedAndNothingIsSent) {
    auto page = open(QStringLiteral("c-essay"));
    await(page->getQuote());
    ASSERT_TRUE(page->state().quote);
    // Set to the very millisecond of expiry, which already counts as expired. The dialog would
    // answer yes, so the missing POST is due to the expiry alone.
    clock = page->state().quote->expiresAt();
    await(page->confirm(answer(true)));
    EXPECT_FALSE(page->state().quote);
    ASSERT_TRUE(page->state().failure);
    EXPECT_TRUE(service().requests(QStringLiteral("POST"), QStringLiteral("/api/course-ai-consents/c-essay/confirm")).isEmpty());
}

TEST_F(CourseAiConsentControllerTest, AcceptingStartsTheTaskAndThePoll) {
    auto page = open(QStringLiteral("c-essay"));
    await(page->getQuote());
    // Declining keeps the quote, so the next confirm can use it without asking for a new one.
    await(page->confirm(answer(false)));
    EXPECT_TRUE(page->state().quote) << "a cancelled dialog sends nothing";
    await(page->confirm(answer(true)));
    ASSERT_TRUE(page->state().consent);
    EXPECT_EQ(page->state().consent->status(), QStringLiteral("PENDING"));
    EXPECT_FALSE(page->state().record);
    EXPECT_TRUE(page->polling());
}

TEST_F(CourseAiConsentControllerTest, ARefusedConfirmShowsItsRecord) {
    auto page = open(QStringLiteral("c-essay"));
    await(page->getQuote());
    service().script({.method = "POST", .path = QStringLiteral("/api/course-ai-consents/c-essay/confirm"), .times = 1,
                      .status = 409, .envelope = Envelope{.code = 409, .message = "changed", .errorCode = "COURSE_AI_PRICE_CHANGED"}});
    await(page->confirm(answer(true)));
    ASSERT_TRUE(page->state().record);
    EXPECT_EQ((*page->state().record)["rejected"], true);
    // Recovering removes the record and returns the consent to its state before the confirm, ready
    // for a new quote.
    await(page->recover());
    EXPECT_FALSE(page->state().record);
    EXPECT_EQ(page->state().consent->status(), QStringLiteral("AWAITING_CONFIRMATION"));
}

}  // namespace
}  // namespace verdane::test
