/*
 * Tests the asynchronous answer to whether this build may update itself. A test installs a handler
 * on the updates channel, asks through value() and reads the remembered result through known().
 * Manual timers stand in for real time where the handler never replies.
 */
#include "features/updates/application/website_updates_allowed.h"

#include "tests/features/updates/update_chain_fixture.h"
#include "tests/support/async.h"
#include "tests/support/manual_timers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

class WebsiteUpdatesAllowedTest : public test::UpdateChainTest {};

TEST_F(WebsiteUpdatesAllowedTest, OnlyAWebsiteBuildOfASupportedPlatformMayUpdateItself) {
    int hostCalls = 0;
    messenger_->setMethodCallHandler(kUpdatesChannel, [&hostCalls](QString method, QVariant arguments) {
        // The comparison adds 1 for "host" and 0 for other methods. It must run before method is
        // moved into the real handler.
        hostCalls += method == QLatin1String("host");
        return updatesChannelHandler(UpdatesChannelSettings{"website"})(std::move(method), std::move(arguments));
    });
    WebsiteUpdatesAllowed website(makeService());
    EXPECT_TRUE(await(website.value()));
    EXPECT_TRUE(await(website.value()));
    EXPECT_EQ(hostCalls, 1) << "the answer is computed once";
    EXPECT_EQ(website.known(), true);

    useChannel(QStringLiteral("development"));
    EXPECT_FALSE(await(WebsiteUpdatesAllowed(makeService()).value()));

    messenger_->setMethodCallHandler(kUpdatesChannel, {});
    EXPECT_FALSE(await(WebsiteUpdatesAllowed(makeService()).value())) << "no runner side";
}

TEST_F(WebsiteUpdatesAllowedTest, ARunnerThatNeverAnswersCountsAsNoAfterThreeSeconds) {
    auto never = std::make_shared<Completion>();
    messenger_->setMethodCallHandler(kUpdatesChannel, [never](QString, QVariant) {
        // The Completion is passed as a parameter, not captured: a coroutine keeps its parameters
        // in its frame, while captures would die with this temporary lambda.
        return [](std::shared_ptr<Completion> waiting) -> QCoro::Task<QVariant> {
            auto pending = waiting->wait();
            co_await std::move(pending);
            co_return QVariant();
        }(never);
    });
    auto timers = std::make_shared<test::ManualTimers>();
    WebsiteUpdatesAllowed allowance(makeService(), timers);
    auto asking = allowance.value();
    // The condition is never true, so this runs to its limit and lets the request start waiting
    // before manual time moves.
    test::spinUntil([] { return false; }, 50);
    EXPECT_FALSE(allowance.known());
    timers->advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(allowance.known());
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(await(std::move(asking)));
    // Lets the suspended handler run to its end.
    never->complete();
}

}  // namespace
}  // namespace verdane
