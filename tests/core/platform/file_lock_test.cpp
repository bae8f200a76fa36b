/*
 * Checks that a file lock excludes other processes and other holders in the same process, with
 * this same executable playing the other process. Two namespace-scope initialisers look for an
 * environment variable during static initialisation; when theirs is set they act as a helper and
 * end the process, so no test runs there. The fixture starts the lock-holding helper, reads its
 * stdout for the word that proves the lock is taken, and writes a line to its stdin to make it let
 * go. Waits go through an event loop that keeps spinning, which is how the tests tell a suspended
 * acquisition from a blocked thread.
 */
#include "core/platform/file_lock.h"

#include "core/storage/protected_storage_service.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace verdane {
namespace {

// Helper mode of this executable: with VERDANE_LOCK_HOLDER=<path> it takes the
// lock, prints "held", keeps it until a line arrives on stdin, and exits.
const bool lockHolderMode = [] {
    const char* path = std::getenv("VERDANE_LOCK_HOLDER");
    if (path == nullptr) {
        return false;
    }
    FileLock lock = FileLock::acquireBlocking(QString::fromLocal8Bit(path));
    // The flush matters: stdout is a pipe here, and _Exit need not write out what is still
    // buffered.
    std::cout << "held" << std::endl;
    std::string line;
    // End of input ends this wait as well, so a parent that goes away does not leave the helper
    // behind.
    std::getline(std::cin, line);
    // Released by hand because _Exit runs no destructors, neither for this local nor for statics.
    lock.release();
    std::_Exit(0);
}();

// Helper mode of this executable: with VERDANE_LOCK_EXIT=<path> it takes the
// lock and keeps it, as a holder whose coroutine never resumes would, starts a
// second acquisition, and leaves. Leaving drains the thread pool, so a worker
// that waits on the lock would keep the process from ever ending.
const bool exitWhileWaitingMode = [] {
    const char* path = std::getenv("VERDANE_LOCK_EXIT");
    if (path == nullptr) {
        return false;
    }
    {
        // QCoreApplication keeps references to argc and argv, so both are declared before it and
        // outlive it. The block makes its destructor, which waits for the global thread pool, run
        // before std::exit.
        int argc = 1;
        char name[] = "lock-exit-helper";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        // Never deleted, so no destructor frees the lock on the way out; a release there could let
        // the second acquisition through and hide a hang.
        static FileLock* const kept = new FileLock(FileLock::acquireBlocking(QString::fromLocal8Bit(path)));
        auto waiting = FileLock::acquire(QString::fromLocal8Bit(path));
        std::cout << (kept->held() && !waiting.isReady() ? "waiting" : "not waiting") << std::endl;
    }
    std::exit(0);
}();

class FileLockTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("VERDANE_HOME", home_.path().toUtf8()); }
    void TearDown() override {
        qunsetenv("VERDANE_HOME");
        if (holder_.state() != QProcess::NotRunning) {
            holder_.kill();
            holder_.waitForFinished();
        }
    }
    void startHolder(const QString& path) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set only in the child's environment; in this process's own it would leak into later
        // helpers.
        env.insert(QStringLiteral("VERDANE_LOCK_HOLDER"), path);
        holder_.setProcessEnvironment(env);
        holder_.start(QCoreApplication::applicationFilePath(), {});
        // A failed ASSERT returns from this function only, not from the test that called it.
        ASSERT_TRUE(holder_.waitForStarted());
    }
    // The holder may already have exited while the event loop ran, and
    // waitForFinished() reports false for a process that is already gone.
    bool holderExitedCleanly() {
        if (holder_.state() != QProcess::NotRunning && !holder_.waitForFinished(5000)) {
            return false;
        }
        return holder_.exitStatus() == QProcess::NormalExit && holder_.exitCode() == 0;
    }
    bool holderSaid(const char* word) {
        // Each read drains the pipe, so the output is accumulated: "he" followed by "ld" is only
        // found in the joined buffer, and a word once seen stays found for later calls.
        holderOutput_ += holder_.readAllStandardOutput();
        return holderOutput_.contains(word);
    }

    QTemporaryDir home_;
    QProcess holder_;
    QByteArray holderOutput_;
};

TEST_F(FileLockTest, DocumentLockWaitsForAnotherProcessWithoutBlockingTheUiThread) {
    const QString path = ProtectedStorageService::documentLockPath();
    startHolder(path);
    ASSERT_TRUE(test::spinUntil([this] { return holderSaid("held"); }, 10000));

    ProtectedStorageService service(nullptr, nullptr);
    bool ran = false;
    auto locked = service.withAuthDocumentLock([&ran] {
        // The outer lambda is no coroutine; it passes `ran` on as a parameter, so the coroutine's
        // frame does not depend on the lambda's captures.
        return [](bool& ran) -> QCoro::Task<int> {
            ran = true;
            co_return 1;
        }(ran);
    });
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    // The predicate is never true, so the loop spins for the whole 400 ms. A 10 ms timer could
    // fire about 40 times in that span; asking for more than 3 leaves room for a slow machine.
    test::spinUntil([] { return false; }, 400);
    EXPECT_FALSE(ran) << "the action ran while another process held the lock";
    EXPECT_GT(ticks, 3) << "the UI thread was blocked while waiting";

    // Must come before the await: the holder keeps the lock until this line arrives, so awaiting
    // first would wait on it in vain.
    holder_.write("release\n");
    EXPECT_EQ(test::await(std::move(locked)), 1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(holderExitedCleanly());
}

TEST_F(FileLockTest, AnotherProcessWaitsWhileThisOneHoldsTheLock) {
    const QString path = QDir(home_.path()).filePath(QStringLiteral("plain.lock"));
    FileLock mine = test::await(FileLock::acquire(path));
    ASSERT_TRUE(mine.held());
    startHolder(path);
    test::spinUntil([] { return false; }, 400);
    EXPECT_FALSE(holderSaid("held"));
    mine.release();
    EXPECT_TRUE(test::spinUntil([this] { return holderSaid("held"); }, 10000));
    holder_.write("release\n");
    EXPECT_TRUE(holderExitedCleanly());
}

TEST_F(FileLockTest, AProcessLeavesWhileAnAcquisitionWaits) {
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VERDANE_LOCK_EXIT"), QDir(home_.path()).filePath(QStringLiteral("exit.lock")));
    helper.setProcessEnvironment(env);
    helper.start(QCoreApplication::applicationFilePath(), {});
    // The bound only ends a helper that would otherwise never exit.
    const bool finished = helper.waitForFinished(15000);
    if (!finished) {
        helper.kill();
        helper.waitForFinished();
    }
    EXPECT_TRUE(finished) << "the helper hung at exit";
    // Shows that the helper really left with an acquisition pending; a clean exit alone would not
    // prove that.
    EXPECT_EQ(helper.readAllStandardOutput().trimmed(), QByteArray("waiting"));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
}

TEST_F(FileLockTest, SecondHolderInTheSameProcessWaitsToo) {
    const QString path = QDir(home_.path()).filePath(QStringLiteral("same.lock"));
    FileLock first = test::await(FileLock::acquire(path));
    auto second = FileLock::acquire(path);
    test::spinUntil([] { return false; }, 200);
    // A lock owned by the process as a whole, as POSIX fcntl record locks are, would let this
    // second acquisition through.
    EXPECT_FALSE(second.isReady());
    first.release();
    EXPECT_TRUE(test::await(std::move(second)).held());
}

TEST_F(FileLockTest, TryAcquireTakesAFreeLockAndRefusesAHeldOneWithoutWaiting) {
    const QString path = QDir(home_.path()).filePath(QStringLiteral("try.lock"));
    std::optional<FileLock> first = FileLock::tryAcquire(path);
    ASSERT_TRUE(first && first->held());
    EXPECT_FALSE(FileLock::tryAcquire(path).has_value()) << "a second holder in this process got the lock";
    // The optional stays engaged after this; only the lock is given up, which the helper needs
    // before it can say "held".
    first->release();

    startHolder(path);
    ASSERT_TRUE(test::spinUntil([this] { return holderSaid("held"); }, 10000));
    EXPECT_FALSE(FileLock::tryAcquire(path).has_value()) << "the lock of another process was taken";
    holder_.write("release\n");
    EXPECT_TRUE(holderExitedCleanly());
    std::optional<FileLock> after = FileLock::tryAcquire(path);
    EXPECT_TRUE(after && after->held());
}

TEST_F(FileLockTest, TryAcquireReportsAFileThatCannotBeOpenedAsAnErrorNotAsHeld) {
    const QString path = QDir(home_.path()).filePath(QStringLiteral("missing-folder/try.lock"));
    try {
        // Three outcomes are told apart: a lock, an empty optional for a held one, and an
        // exception when the file cannot be opened. The parent folder does not exist, hence
        // ENOENT.
        FileLock::tryAcquire(path);
        ADD_FAILURE() << "a lock file in a missing folder was reported as taken or held";
    } catch (const FileLockError& error) {
        EXPECT_EQ(error.osCode(), ENOENT);
    }
}

}  // namespace
}  // namespace verdane
