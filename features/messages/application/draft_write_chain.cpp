#include "features/messages/application/draft_write_chain.h"

#include "features/messages/domain/communication_repository.h"

#include <qcorosignal.h>

namespace verdane {

DraftWriteChain::DraftWriteChain(std::shared_ptr<CommunicationRepository> repository, QString key)
    : repository_(std::move(repository)), key_(std::move(key)) {}

void DraftWriteChain::write(Json record, std::function<void(std::exception_ptr)> failed) {
    queue_.push_back({std::move(record), std::move(failed)});
    if (!writing_) {
        writing_ = true;
        drain(shared_from_this()).then([] {});
    }
}

QCoro::Task<> DraftWriteChain::drain(std::shared_ptr<DraftWriteChain> chain) {
    while (!chain->queue_.empty()) {
        Queued next = std::move(chain->queue_.front());
        chain->queue_.pop_front();
        std::exception_ptr failure;
        try {
            auto remembering = chain->repository_->remember(chain->key_, std::move(next.record));
            co_await std::move(remembering);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && next.failed) {
            next.failed(failure);
        }
    }
    chain->writing_ = false;
    Q_EMIT chain->drained();
}

QCoro::Task<> DraftWriteChain::idle() {
    const std::shared_ptr<DraftWriteChain> self = shared_from_this();
    while (self->writing_) {
        auto done = qCoro(self.get(), &DraftWriteChain::drained);
        co_await std::move(done);
    }
}

}  // namespace verdane
