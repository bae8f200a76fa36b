#pragma once
// The writes of one stored item (an editor's draft) run one after another in
// the order they were asked for, each once the earlier ones have ended
// whatever their outcome, so an older version never lands over a newer one.
// Writes already asked for still run when the owner is gone: a page's last
// draft is written as it closes. Each write is handed the resources it needs
// (a store, a key, the document) rather than reaching into its owner.
#include "core/platform/owned_tasks.h"
#include "core/storage/operation_chain.h"

#include <QCoroTask>

#include <exception>
#include <functional>

namespace verdane {

class SerialWrites {
public:
    using Write = std::function<QCoro::Task<>()>;
    // Runs once a posted write has ended: with its failure, or null when it landed.
    using Ended = std::function<void(std::exception_ptr)>;

    SerialWrites() = default;
    // A copy would start a second order from the same last write.
    SerialWrites(const SerialWrites&) = delete;
    SerialWrites& operator=(const SerialWrites&) = delete;

    // Runs `write` after every write asked for before it; the task ends as the
    // write does, its failure thrown to the awaiter.
    QCoro::Task<> run(Write write);
    // The same for a write nobody awaits; its outcome goes to `ended`.
    void post(Write write, Ended ended = {});
    // Ends once every write asked for before the call has ended.
    QCoro::Task<> settled();

private:
    OperationChain chain_;
    OwnedTasks tasks_;
};

}  // namespace verdane
