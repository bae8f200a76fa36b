// A value handed to releaseOffThread ends once, on another thread than the one
// that let it go, with every copy of its shared parts let go there too.
#include "core/utils/released_off_thread.h"

#include <QList>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace verdane::test {
namespace {

// Tells where and how often it ended; its moved-from shells tell nothing.
struct ReleaseWitness {
    explicit ReleaseWitness(std::shared_ptr<std::promise<std::thread::id>> ended) : ended(std::move(ended)) {}
    ReleaseWitness(ReleaseWitness&& other) noexcept = default;
    ~ReleaseWitness() {
        if (ended) {
            ended->set_value(std::this_thread::get_id());  // a second end would throw
        }
    }
    std::shared_ptr<std::promise<std::thread::id>> ended;
};

TEST(ReleasedOffThreadTest, EndsTheValueOnceOnAnotherThread) {
    auto ended = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> where = ended->get_future();
    releaseOffThread(ReleaseWitness(std::move(ended)));
    EXPECT_NE(where.get(), std::this_thread::get_id());
}

TEST(ReleasedOffThreadTest, ASharedListEndsWhereItsLastHolderLetsItGo) {
    auto ended = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> where = ended->get_future();
    QList<std::shared_ptr<ReleaseWitness>> list{std::make_shared<ReleaseWitness>(std::move(ended))};
    QList<std::shared_ptr<ReleaseWitness>> shared = list;
    list.clear();
    releaseOffThread(std::move(shared));
    EXPECT_NE(where.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace verdane::test
