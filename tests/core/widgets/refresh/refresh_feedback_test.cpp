// Refresh outcomes of parallel steps, and the snack bar that shows them.
#include "core/error/app_exceptions.h"
#include "core/widgets/refresh/refresh_feedback.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "tests/support/async.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// The two later variants finish after a pause, the others before the task is handed back, so both
// already completed and pending tasks reach the collector.
enum class Step { refreshed, notRefreshed, throws, refreshedLater, throwsLater };

// An exception does not leave the call: the task stores it and rethrows it when awaited. Building
// the list of steps therefore cannot fail on the throwing ones.
QCoro::Task<bool> run(Step step) {
    switch (step) {
        case Step::refreshed:
            co_return true;
        case Step::notRefreshed:
            co_return false;
        case Step::throws:
            throw NetworkException(QStringLiteral("offline"));
        // The braces end the scope of the pause here; without them the next case label would jump
        // past its initialisation, which C++ rejects.
        case Step::refreshedLater: {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(30));
            co_await std::move(pause);
            co_return true;
        }
        case Step::throwsLater: {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(10));
            co_await std::move(pause);
            throw ServerException(QStringLiteral("bad"),
                                  {.code = 500, .errorCode = std::nullopt, .data = std::nullopt});
        }
    }
    // Not reached for the named steps; a value outside the enumeration would otherwise run off the
    // end of the coroutine.
    co_return false;
}

// Updated needs success from every step, partial a mix, failed no success at all. Throwing counts
// the same as returning false, and an empty list is a failure although no step went wrong.
TEST(RefreshFeedbackTest, OutcomeOfTheSteps) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        RefreshOutcome outcome;
    } cases[] = {
        {"all refreshed", {Step::refreshed, Step::refreshedLater}, RefreshOutcome::updated},
        {"one step", {Step::refreshedLater}, RefreshOutcome::updated},
        {"one throws", {Step::refreshedLater, Step::throws}, RefreshOutcome::partial},
        {"one did not refresh", {Step::notRefreshed, Step::refreshed}, RefreshOutcome::partial},
        {"a late failure", {Step::throwsLater, Step::refreshed}, RefreshOutcome::partial},
        {"only failures", {Step::throws, Step::throwsLater}, RefreshOutcome::failed},
        {"nothing refreshed", {Step::notRefreshed, Step::notRefreshed}, RefreshOutcome::failed},
        {"no steps", {}, RefreshOutcome::failed},
    };
    for (const auto& c : cases) {
        std::vector<QCoro::Task<bool>> steps;
        for (Step step : c.steps) {
            // Tasks start when called, so the steps are already under way side by side before the
            // collector sees them.
            steps.push_back(run(step));
        }
        // Moved because QCoro tasks cannot be copied.
        EXPECT_EQ(test::await(collectRefreshOutcome(std::move(steps))), c.outcome) << c.name;
    }
    EXPECT_EQ(refreshOutcomeText(RefreshOutcome::partial), QStringLiteral("RefreshOutcome.partial"));
}

TEST(RefreshFeedbackTest, SnackBarTextsByLocale) {
    const struct {
        QLocale locale;
        RefreshOutcome outcome;
        const char* text;
    } cases[] = {
        {QLocale(QLocale::Chinese, QLocale::China), RefreshOutcome::updated, "刷新成功"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), RefreshOutcome::updated, "重新整理成功"},
        {QLocale(QLocale::English), RefreshOutcome::updated, "Refreshed"},
        {QLocale(QLocale::Chinese, QLocale::China), RefreshOutcome::partial, "部分内容暂未更新，原有记录仍可查看。"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), RefreshOutcome::partial, "部分內容暫未更新，原有記錄仍可查看。"},
        {QLocale(QLocale::English), RefreshOutcome::partial,
         "Some content could not be updated. Your existing records are still available."},
        {QLocale(QLocale::Chinese, QLocale::China), RefreshOutcome::failed, "暂时无法刷新，原有记录仍可查看。"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), RefreshOutcome::failed, "暫時無法重新整理，原有記錄仍可查看。"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), RefreshOutcome::failed,
         "Could not refresh. Your existing records are still available."},
    };
    // The window is not shown: the bar and its text must exist as soon as the call returns.
    for (const auto& c : cases) {
        QWidget window;
        window.setLocale(c.locale);
        window.resize(400, 300);
        // Created after the locale is set, and inherits it from the window. The bar is requested
        // through this page but looked up from the window.
        auto* page = new QWidget(&window);
        showRefreshFeedback(page, c.outcome);
        const auto bars = window.findChildren<RefreshSnackBar*>();
        // An assertion, since the next line indexes the list. Regional variants matter for
        // Chinese, while the British locale expects the general English text.
        ASSERT_EQ(bars.size(), 1);
        EXPECT_EQ(bars[0]->text(), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST(RefreshFeedbackTest, ASecondSnackBarReplacesTheFirstAndEachDismissesItself) {
    QWidget window;
    window.setLocale(QLocale(QLocale::English));
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    showRefreshFeedback(&window, RefreshOutcome::partial);
    // The default time, used when the caller passes none.
    EXPECT_EQ(window.findChild<RefreshSnackBar*>()->duration(), std::chrono::milliseconds(3000));
    // The same rule at a tenth of the time.
    const std::chrono::milliseconds shownFor(300);
    showRefreshFeedback(&window, RefreshOutcome::failed, shownFor);
    showRefreshFeedback(&window, RefreshOutcome::updated, shownFor);
    // No event loop pass lies between the calls and this lookup, so a replaced bar must have left
    // the window at once; one merely scheduled for deletion would still be found.
    auto bars = window.findChildren<RefreshSnackBar*>();
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0]->text(), QStringLiteral("Refreshed"));
    // Floating at the bottom, inside the window.
    EXPECT_TRUE(window.rect().contains(bars[0]->geometry()));
    // With a height of 300, the bar has to start below 150.
    EXPECT_GT(bars[0]->geometry().top(), window.height() / 2);

    // Turns null when the bar is destroyed, so the last check asks for deletion, not just for
    // hiding.
    QPointer<RefreshSnackBar> shown = bars[0];
    // Half of the 300 ms, when the bar must still be there.
    QTest::qWait(150);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(test::spinUntil([&] { return shown.isNull(); }, 1500));
}

}  // namespace
}  // namespace verdane
