#pragma once
// The order of the writes to the goal caches of one key-value store: one
// chain per cache key, shared by every data source over that store (the
// app's and the sync engine's), so overlapping read-modify-writes of one key
// run one at a time and lose nothing. The container holds one per store; a
// chain lives only while an operation of its key runs or waits.
#include "core/storage/operation_chain.h"

#include <QHash>
#include <QString>

#include <memory>

namespace verdane {

class GoalCacheWrites {
public:
    // A place in the line of `key`'s operations, and the chain that keeps that line.
    struct Turn {
        std::shared_ptr<OperationChain> chain;
        OperationChain::Turn turn;
        auto ready() const { return turn.ready(); }
    };

    // Joins the line of `key` at once; the turn lasts until it is destroyed.
    Turn join(const QString& key);
    // How many keys have operations running or waiting.
    qsizetype activeKeys() const;

private:
    QHash<QString, std::weak_ptr<OperationChain>> chains_;
};

}  // namespace verdane
