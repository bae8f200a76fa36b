// A failure reported while a dialog submits reaches that dialog once, the
// latest of two; otherwise the page keeps it.
#include "core/widgets/feedback/app_form_submission.h"

#include "tests/support/async.h"

#include <QCoroSignal>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace verdane {
namespace {

using test::await;

// Only the address matters: reports are matched by pointer, so the value 0 is never read and a
// different address is a different key.
const int controllerKey = 0;
const void* const key = &controllerKey;

// An action that waits until the test lets it finish.
struct HeldAction {
    QTimer release;
    bool fail = false;

    HeldAction() { release.setSingleShot(true); }
    // The closure only forwards to a member coroutine. The suspended coroutine refers to this
    // object and not to the closure, so the HeldAction must outlive the task.
    std::function<QCoro::Task<int>()> action() {
        return [this] { return heldAnswer(); };
    }
    // Answers once `release` fires.
    QCoro::Task<int> heldAnswer() {
        auto signalled = qCoro(&release, &QTimer::timeout);
        co_await std::move(signalled);
        // Read after the timer fires, so a test may set it at any point before the release.
        if (fail) {
            throw std::runtime_error("write refused");
        }
        co_return 7;
    }
};

// An exception_ptr cannot be inspected directly, so it is rethrown to read its message. Anything
// not derived from std::exception passes on to the caller.
QString messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

std::exception_ptr failure(const char* text) { return std::make_exception_ptr(std::runtime_error(text)); }

TEST(AppFormSubmissionTest, ReportsReachTheRunningDialogOnceAndOnlyWhileItRuns) {
    QWidget window;
    // A dialog is a window of its own; the page reports from the window beneath.
    auto* dialog = new QWidget(new QDialog(&window));
    QStringList received;
    EXPECT_FALSE(AppFormSubmission::report(&window, key, failure("early")));

    HeldAction held;
    auto running = AppFormSubmission::run<int>(
        dialog, [&](std::exception_ptr e) { received << messageOf(e); }, held.action(), key);
    // The address of received serves as a second key. Even with a dialog running in the same
    // window it finds no receiver, and nothing is added to the list.
    EXPECT_FALSE(AppFormSubmission::report(&window, &received, failure("other key")));
    EXPECT_TRUE(AppFormSubmission::report(&window, key, failure("conflict")));
    EXPECT_EQ(received, QStringList{QStringLiteral("conflict")});

    // A zero timeout fires only when the event loop runs, which happens inside await(), so the
    // action is already waiting for the signal by then.
    held.release.start(0);
    EXPECT_EQ(await(std::move(running)), 7);
    EXPECT_FALSE(AppFormSubmission::report(&window, key, failure("late")));
    EXPECT_EQ(received, QStringList{QStringLiteral("conflict")});
}

TEST(AppFormSubmissionTest, TheLaterOfTwoDialogsTakesReportsUntilItEnds) {
    QWidget window;
    QStringList first;
    QStringList second;
    HeldAction outer;
    HeldAction inner;
    auto outerRun = AppFormSubmission::run<int>(
        &window, [&](std::exception_ptr e) { first << messageOf(e); }, outer.action(), key);
    auto innerRun = AppFormSubmission::run<int>(
        &window, [&](std::exception_ptr e) { second << messageOf(e); }, inner.action(), key);

    // Both runs share window and key, so the newer one gets "a". Once it ends the older one is
    // reachable again and gets "b"; neither list holds both.
    EXPECT_TRUE(AppFormSubmission::report(&window, key, failure("a")));
    inner.release.start(0);
    EXPECT_EQ(await(std::move(innerRun)), 7);
    EXPECT_TRUE(AppFormSubmission::report(&window, key, failure("b")));
    EXPECT_EQ(first, QStringList{QStringLiteral("b")});
    EXPECT_EQ(second, QStringList{QStringLiteral("a")});

    QWidget otherWindow;
    // The outer run is still active here, so the refusal comes from the different window and not
    // from a missing receiver.
    EXPECT_FALSE(AppFormSubmission::report(&otherWindow, key, failure("elsewhere")));
    outer.release.start(0);
    EXPECT_EQ(await(std::move(outerRun)), 7);
}

TEST(AppFormSubmissionTest, AFailedActionPassesItsErrorOnWithTheReceiverAlreadyGone) {
    QWidget window;
    int calls = 0;
    HeldAction held;
    held.fail = true;
    auto running = AppFormSubmission::run<int>(
        &window, [&](std::exception_ptr) { ++calls; }, held.action(), key);
    held.release.start(0);
    // Starts as true so that the final check fails if the handler below is never reached.
    bool stillRegistered = true;
    // A failure handler that reports again while the failure is being handled.
    auto observed = [](QCoro::Task<int> running, QWidget* window, bool& stillRegistered) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "write refused");
            // The receiver must be removed before the error reaches the awaiting code. Otherwise
            // this report would go to the run that has just failed and calls would become 1.
            stillRegistered = AppFormSubmission::report(window, key, failure("after"));
            throw;
        }
    };
    EXPECT_THROW(await(observed(std::move(running), &window, stillRegistered)), std::runtime_error);
    EXPECT_FALSE(stillRegistered);
    EXPECT_EQ(calls, 0);
}

TEST(AppFormSubmissionTest, AClosedWindowForgetsItsReceivers) {
    auto window = std::make_unique<QWidget>();
    HeldAction held;
    auto running = AppFormSubmission::run<int>(
        window.get(), [](std::exception_ptr) {}, held.action(), key);
    // Destroying the window drops the receiver but does not cancel the action, which still answers
    // 7 after its release.
    window.reset();
    QWidget next;
    EXPECT_FALSE(AppFormSubmission::report(&next, key, failure("stale")));
    held.release.start(0);
    EXPECT_EQ(await(std::move(running)), 7);
}

}  // namespace
}  // namespace verdane
