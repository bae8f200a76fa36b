// The holder of an owner's tasks: it keeps them until they end, its idle()
// waits for all of them, a failure is logged, and a task that outlives its
// owner ends without touching it.
#include "core/auth/single_flight.h"
#include "core/di/guard.h"
#include "core/platform/owned_tasks.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace verdane::test {
namespace {

// Delivers the resumptions that completions post, without waiting for anything else.
void deliverResumptions() { QCoreApplication::sendPostedEvents(); }

// Holds the gate by reference, so the gate must still exist when the body uses it.
QCoro::Task<> waitFor(const Completion& gate) {
    auto waiting = gate.wait();
    co_await std::move(waiting);
}

// Returns a value type on purpose of the signature only: it always throws after the wait, which
// gives a failure that comes after a suspension.
QCoro::Task<int> failAfter(const Completion& gate) {
    auto waiting = gate.wait();
    co_await std::move(waiting);
    throw std::runtime_error("the reply was cut off");
}

QCoro::Task<> failAtOnce() {
    throw std::logic_error("no account is signed in");
    // Unreachable, but it makes the function a coroutine. Without it the exception would leave the
    // call itself instead of being stored in the task.
    co_return;
}

QCoro::Task<> failWithAnInt() {
    // An int is not a std::exception, so there is no what() text to log.
    throw 7;
    co_return;
}

// An owner as views and controllers are: its coroutines guard it after each wait.
class Owner : public QObject {
public:
    explicit Owner(std::vector<std::string>& journal) : journal_(journal) {}
    ~Owner() override { journal_.push_back("owner destroyed"); }

    void startWaitingFor(const Completion& gate) { tasks.start(waitThenNote(gate)); }

    OwnedTasks tasks;

private:
    QCoro::Task<> waitThenNote(const Completion& gate) {
        // Taken before the wait, while the owner is certain to exist.
        const auto self = guardOf(this);
        // Copied out of the owner as a reference in the coroutine's frame: after the wait,
        // reaching the journal through `journal_` would read a member of an object that may be
        // gone. The journal itself must outlive both the owner and the task.
        std::vector<std::string>& journal = journal_;
        auto waiting = gate.wait();
        co_await std::move(waiting);
        if (!self) {
            journal.push_back("ended without its owner");
            co_return;
        }
        self->journal_.push_back("resumed into its owner");
    }

    std::vector<std::string>& journal_;
};

// Collects the warnings of the platform category while it lives.
class Warnings {
public:
    Warnings() {
        seen().clear();
        // Qt takes a plain function pointer here, so the lambda cannot capture and the texts live
        // in a static. Messages that do not match are dropped, not passed on to the previous
        // handler.
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && QByteArray(context.category) == "verdane.platform") {
                seen().push_back(text);
            }
        });
    }
    ~Warnings() { qInstallMessageHandler(previous_); }
    static std::vector<QString>& seen() {
        static std::vector<QString> texts;
        return texts;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

TEST(OwnedTasksTest, ATaskThatOutlivesItsOwnerEndsWithoutTouchingIt) {
    std::vector<std::string> journal;
    Completion gate;
    auto* owner = new Owner(journal);
    owner->startWaitingFor(gate);
    EXPECT_EQ(owner->tasks.running(), 1);
    // Asked for before the delete, because `tasks` is a member of the owner and is gone
    // afterwards.
    auto idle = owner->tasks.idle();

    delete owner;
    // Gives a task or waiter that was wrongly resumed by the deletion the chance to show itself
    // before the check.
    deliverResumptions();
    EXPECT_FALSE(idle.isReady()) << "the task runs on after its owner is gone";

    gate.complete();
    await(std::move(idle));
    // The order is the proof: the destructor notes first, and the task, resumed by the gate, then
    // takes the branch for a lost owner.
    EXPECT_EQ(journal, (std::vector<std::string>{"owner destroyed", "ended without its owner"}));
}

TEST(OwnedTasksTest, AnOwnerThatLivesSeesItsTaskResume) {
    std::vector<std::string> journal;
    Completion gate;
    Owner owner(journal);
    owner.startWaitingFor(gate);
    gate.complete();
    await(owner.tasks.idle());
    // The owner is still in scope here, so its destructor has not added a line yet.
    EXPECT_EQ(journal, std::vector<std::string>{"resumed into its owner"});
    EXPECT_EQ(owner.tasks.running(), 0);
}

TEST(OwnedTasksTest, IdleEndsOnlyOnceEveryTaskHasEnded) {
    struct Case {
        const char* name;
        std::vector<int> openingOrder;
    };
    const Case cases[] = {
        {"in the order they started", {0, 1, 2}},
        {"the first started last", {1, 2, 0}},
        {"backwards", {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedTasks tasks;
        // Sized once and never grown, since the waiting coroutines refer to the elements and a
        // reallocation would move them.
        std::vector<Completion> gates(3);
        for (const Completion& gate : gates) {
            tasks.start(waitFor(gate));
        }
        auto idle = tasks.idle();
        // Opens all gates but the last. With {1, 2, 0}, gates 1 and 2 open and idle must stay
        // pending after each; one task is then left, and opening gate 0 ends the wait.
        for (std::size_t i = 0; i + 1 < c.openingOrder.size(); ++i) {
            gates[static_cast<std::size_t>(c.openingOrder[i])].complete();
            deliverResumptions();
            EXPECT_FALSE(idle.isReady()) << "after opening gate " << c.openingOrder[i];
        }
        EXPECT_EQ(tasks.running(), 1);
        gates[static_cast<std::size_t>(c.openingOrder.back())].complete();
        await(std::move(idle));
        EXPECT_EQ(tasks.running(), 0);
    }
}

TEST(OwnedTasksTest, IdleEndsAtOnceWhenNothingRuns) {
    OwnedTasks tasks;
    EXPECT_TRUE(tasks.idle().isReady());
    tasks.start(failAtOnce());  // ends before it is handed over
    EXPECT_TRUE(tasks.idle().isReady());
}

// A waiter of idle() that starts new work when it resumes: the waiters after it
// wait for that work as well.
QCoro::Task<> startMoreWhenIdle(OwnedTasks& tasks, const Completion& next) {
    auto idle = tasks.idle();
    co_await std::move(idle);
    tasks.start(waitFor(next));
}

TEST(OwnedTasksTest, AWaiterThatStartsMoreWorkKeepsTheLaterWaitersWaiting) {
    OwnedTasks tasks;
    Completion first;
    Completion next;
    tasks.start(waitFor(first));
    // Must call idle() before the test does, so that it is the earlier waiter. When `first` ends
    // the count drops to 0, this waiter resumes and starts a task on `next`, and the later waiter
    // finds 1 running and goes on waiting.
    auto restarting = startMoreWhenIdle(tasks, next);
    auto idle = tasks.idle();

    first.complete();
    deliverResumptions();
    EXPECT_TRUE(restarting.isReady());
    EXPECT_FALSE(idle.isReady());
    EXPECT_EQ(tasks.running(), 1);

    next.complete();
    await(std::move(idle));
}

TEST(OwnedTasksTest, AFailingTaskIsLoggedAndStillEnds) {
    Warnings warnings;
    OwnedTasks tasks;
    Completion gate;
    tasks.start(failAfter(gate));
    tasks.start(failAtOnce());
    tasks.start(failWithAnInt());
    auto idle = tasks.idle();
    gate.complete();
    await(std::move(idle));
    // Sorted by when each task ended, not by when it started: the two that throw at once are
    // logged first, and the one started before them follows after its gate opens.
    EXPECT_EQ(Warnings::seen(), (std::vector<QString>{
                                    QStringLiteral("A task ended with an error: no account is signed in"),
                                    QStringLiteral("A task ended with an error of no known kind"),
                                    QStringLiteral("A task ended with an error: the reply was cut off"),
                                }));
}

}  // namespace
}  // namespace verdane::test
