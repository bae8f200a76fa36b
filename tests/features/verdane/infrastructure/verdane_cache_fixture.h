/*
 * Gives each cache test a fresh database file in its own temporary directory, with four stores
 * over it: one pair for account u1 and one for u2. The four share one AppDatabase, so what one
 * account writes lands in the same file the other reads from. The builders only fill entities, and
 * a test has to hand them to a store itself.
 */
#pragma once
// The action and commitment stores of two accounts over one real database file.
#include "features/verdane/infrastructure/action_local_datasource_impl.h"
#include "features/verdane/infrastructure/commitment_local_datasource_impl.h"

#include "tests/support/async.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace verdane::test {

class VerdaneCacheTest : public ::testing::Test {
protected:
    static domain::ActionEntity cachedAction(const QString& id, qint64 createdAtMs) {
        domain::ActionEntity action;
        action.id = id;
        // Matches neither account, so a stored row that carries u1 or u2 got that id from its
        // store.
        action.userId = QStringLiteral("whoever");
        action.title = QStringLiteral("title ") + id;
        action.timestamp = QDateTime::fromMSecsSinceEpoch(createdAtMs);
        action.createdAt = action.timestamp;
        return action;
    }

    static domain::CommitmentEntity cachedCommitment(const QString& id, std::optional<QString> actionId,
                                                     std::optional<qint64> deadlineMs = std::nullopt) {
        domain::CommitmentEntity commitment;
        commitment.id = id;
        commitment.actionId = std::move(actionId);
        commitment.content = QStringLiteral("promise ") + id;
        // The trailing 123 ms exposes rounding to whole seconds.
        commitment.timestamp = QDateTime::fromMSecsSinceEpoch(1'750'000'000'123);
        commitment.timeFrame = 90;
        if (deadlineMs) {
            commitment.deadline = QDateTime::fromMSecsSinceEpoch(*deadlineMs);
        }
        return commitment;
    }

    // Must stay first: the database path needs it, and reverse destruction removes the directory
    // last.
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> database =
        std::make_shared<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("verdane_app.db"))));
    domain::ActionLocalDatasourceImpl actions{database, QStringLiteral("u1")};
    domain::ActionLocalDatasourceImpl otherActions{database, QStringLiteral("u2")};
    domain::CommitmentLocalDatasourceImpl commitments{database, QStringLiteral("u1")};
    domain::CommitmentLocalDatasourceImpl otherCommitments{database, QStringLiteral("u2")};
};

}  // namespace verdane::test
