/*
 * Runs database jobs one after another on a background thread. post() queues a job under the mutex
 * and wakes loop(), which takes the oldest, gets the session from open(), runs the job, reports
 * the tables it changed and finishes it. The queue and both stop flags are shared under the mutex,
 * while the connection, session and saved failure belong to the loop's thread.
 */
#include "core/database/database_worker.h"

#include "core/database/database_errors.h"
#include "core/database/database_session.h"

namespace verdane {

DatabaseWorker::DatabaseWorker(Setup setup) : setup_(std::move(setup)) {}

DatabaseWorker::~DatabaseWorker() { close(); }

void DatabaseWorker::post(std::unique_ptr<DatabaseJob> job) {
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            jobs_.push_back(std::move(job));
            if (!thread_.joinable()) {
                thread_ = std::thread([this] { loop(); });
            }
        }
    }
    // The pointer is still set only if the worker was closed, since queuing moves it away. The job
    // then fails on the caller's thread, outside the lock.
    if (job) {
        job->fail(std::make_exception_ptr(StateError(QStringLiteral("The database is closed"))));
        job->finish();
        return;
    }
    wake_.notify_one();
}

void DatabaseWorker::close() {
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        closed_ = true;
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

DatabaseSession* DatabaseWorker::open() {
    // A failed open is remembered, so later jobs get the same error without another attempt.
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    if (!session_) {
        try {
            connection_ = std::make_unique<SqliteConnection>(setup_.connection.locate());
            session_ = std::make_unique<DatabaseSession>(*connection_);
            // A new file is made under a rollback journal: its schema goes to the file
            // once, where the log would take every page and copy it over again.
            setup_.prepare(*session_);
            connection_->useWriteAheadLog();
            // Drops the tables touched by preparation, so that the first job does not report them
            // as its own changes.
            session_->takeUpdatedTables();
        } catch (...) {
            // The session was built on the connection, so it goes first.
            session_.reset();
            connection_.reset();
            failure_ = std::current_exception();
            throw;
        }
    }
    return session_.get();
}

void DatabaseWorker::loop() {
    for (;;) {
        std::unique_ptr<DatabaseJob> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping alone does not end the loop: queued jobs are still run before it leaves.
            if (jobs_.empty()) {
                break;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        DatabaseSession* session = nullptr;
        try {
            session = open();
        } catch (...) {
            job->fail(std::current_exception());
            job->finish();
            continue;
        }
        job->run(*session);
        // Table changes are announced before finish(), so listeners are told before the job's
        // result is handed over.
        const QStringList updated = session->takeUpdatedTables();
        if (!updated.isEmpty() && setup_.tablesUpdated) {
            setup_.tablesUpdated(updated);
        }
        job->finish();
    }
    session_.reset();
    connection_.reset();
}

}  // namespace verdane
