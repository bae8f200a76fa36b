// What the coffee history hands to the UI thread is destroyed on the database
// worker that made it, once its last holder lets it go; with the database gone
// or closed it is destroyed where it was let go.
#include "core/database/released_on_worker.h"
#include "tests/support/async.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace verdane::test {
namespace {

// Notes the thread that destroys it; a moved-from one notes nothing.
struct Noted {
    std::shared_ptr<std::optional<std::thread::id>> destroyedOn;
    int payload = 0;
    Noted(std::shared_ptr<std::optional<std::thread::id>> where, int value)
        : destroyedOn(std::move(where)), payload(value) {}
    Noted(Noted&&) = default;
    ~Noted() {
        if (destroyedOn) {
            *destroyedOn = std::this_thread::get_id();
        }
    }
};

class ReleasedOnWorkerTest : public ::testing::Test {
protected:
    std::shared_ptr<AppDatabase> open() {
        return std::make_shared<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("verdane_app.db"))));
    }
    static std::thread::id workerOf(const std::shared_ptr<AppDatabase>& database) {
        return await(database->run([](DatabaseSession&) { return std::this_thread::get_id(); }));
    }

    QTemporaryDir dir;
    std::shared_ptr<std::optional<std::thread::id>> destroyedOn = std::make_shared<std::optional<std::thread::id>>();
};

TEST_F(ReleasedOnWorkerTest, TheLastHolderLetsGoAndTheWorkerDestroysIt) {
    const std::shared_ptr<AppDatabase> database = open();
    const std::thread::id worker = workerOf(database);
    ASSERT_NE(worker, std::this_thread::get_id());

    std::shared_ptr<const Noted> first = releasedOnDatabaseWorker(database, Noted(destroyedOn, 7));
    std::shared_ptr<const Noted> second = first;
    EXPECT_EQ(second->payload, 7);
    first.reset();
    workerOf(database);  // a job posted after the first let go has ended
    EXPECT_FALSE(destroyedOn->has_value()) << "another holder still reads it";

    second.reset();
    workerOf(database);  // posted after the release, so it ends after it
    ASSERT_TRUE(destroyedOn->has_value());
    EXPECT_EQ(**destroyedOn, worker);
}

TEST_F(ReleasedOnWorkerTest, WithoutAnOpenDatabaseItIsDestroyedWhereItWasLetGo) {
    struct Case {
        const char* name;
        bool close;  // closed but still held; otherwise the database is gone
    };
    for (const Case& each : {Case{"closed", true}, Case{"gone", false}}) {
        SCOPED_TRACE(each.name);
        destroyedOn->reset();
        std::shared_ptr<AppDatabase> database = open();
        workerOf(database);
        std::shared_ptr<const Noted> held = releasedOnDatabaseWorker(database, Noted(destroyedOn, 3));
        if (each.close) {
            database->close();
        } else {
            database.reset();
        }
        held.reset();
        ASSERT_TRUE(spinUntil([this] { return destroyedOn->has_value(); }));
        EXPECT_EQ(**destroyedOn, std::this_thread::get_id());
    }
}

}  // namespace
}  // namespace verdane::test
