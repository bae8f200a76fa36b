#pragma once
// A StorageService over a real one that stops like a killed process: after
// `allowedMutations` writes or removals, every further call fails and nothing
// more reaches the real store. `failAfterLanding` makes that one mutation land
// and still report a failure, with later calls working again.
#include "core/storage/storage_service.h"

#include <memory>
#include <stdexcept>

namespace verdane::test {

class StoppingStorage : public StorageService {
public:
    explicit StoppingStorage(std::shared_ptr<StorageService> real) : real_(std::move(real)) {}

    int allowedMutations = -1;  // -1: no stop
    int failAfterLanding = -1;  // index of the mutation that lands but reports failure
    int mutations = 0;
    bool stopped() const { return stopped_; }

    QCoro::Task<std::optional<StorageValue>> getValue(QString key, StorageType type) override {
        check();
        auto reading = real_->getValue(std::move(key), std::move(type));
        co_return co_await std::move(reading);
    }
    QCoro::Task<> setValue(QString key, StorageValue value) override {
        const int index = mutate();
        auto writing = real_->setValue(std::move(key), std::move(value));
        co_await std::move(writing);
        landed(index);
    }
    QCoro::Task<> remove(QString key) override {
        const int index = mutate();
        auto removing = real_->remove(std::move(key));
        co_await std::move(removing);
        landed(index);
    }
    QCoro::Task<bool> containsKey(QString key) override {
        check();
        auto checking = real_->containsKey(std::move(key));
        co_return co_await std::move(checking);
    }

private:
    void check() const {
        if (stopped_) {
            throw std::runtime_error("process stopped");
        }
    }
    int mutate() {
        check();
        if (allowedMutations >= 0 && mutations >= allowedMutations) {
            stopped_ = true;
            check();
        }
        return mutations++;
    }
    void landed(int index) const {
        if (index == failAfterLanding) {
            throw std::runtime_error("reported failure after landing");
        }
    }
    std::shared_ptr<StorageService> real_;
    bool stopped_ = false;
};

}  // namespace verdane::test
