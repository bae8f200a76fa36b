#pragma once
// The one thread that owns the SQLite connection. Jobs run one at a time in
// the order they were posted; the file is opened (and migrated) by the first.
#include "core/database/database_connection.h"

#include <QStringList>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace verdane {

class DatabaseSession;
class SqliteConnection;

class DatabaseJob {
public:
    virtual ~DatabaseJob() = default;
    // Does the work and keeps its result or error.
    virtual void run(DatabaseSession& session) = 0;
    // Keeps the error that kept the job from running (no database, closed).
    virtual void fail(std::exception_ptr error) = 0;
    // Hands the kept result to whoever waits for it.
    virtual void finish() = 0;
};

class DatabaseWorker {
public:
    struct Setup {
        DatabaseConnection connection;
        std::function<void(DatabaseSession&)> prepare;                 // creation or migration, once
        std::function<void(const QStringList& tables)> tablesUpdated;  // after each job, on the worker
    };

    explicit DatabaseWorker(Setup setup);
    ~DatabaseWorker();

    // Starts the thread on first use.
    void post(std::unique_ptr<DatabaseJob> job);
    // Runs the jobs already posted, closes the connection and stops. Later jobs fail.
    void close();

private:
    void loop();
    DatabaseSession* open();

    Setup setup_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<DatabaseJob>> jobs_;
    bool stopping_ = false;
    bool closed_ = false;
    std::thread thread_;
    // Worker-side state.
    std::unique_ptr<SqliteConnection> connection_;
    std::unique_ptr<DatabaseSession> session_;
    std::exception_ptr failure_;
};

}  // namespace verdane
