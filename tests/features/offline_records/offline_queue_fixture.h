/*
 * Supplies tests with a fresh database file, a queue store over it and helpers around both. The
 * payload builders make plain JSON, the queue helpers save it as drafts through the store, and the
 * readers fetch operations, ids or documents back. Stores made here share the database and read
 * the time from `now`.
 */
#pragma once
// A real database in a temporary folder with one user's offline queue on a
// clock the test moves, and small builders of queued records.
#include "core/database/account_document_store.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "tests/support/async.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace verdane::test {

// `Base` is the test base: ::testing::Test, or TestServiceTest for tests that talk to the service.
template <typename Base = ::testing::Test>
class OfflineQueueFixtureOn : public Base {
protected:
    static constexpr qint64 kStart = 1767225600000;  // 2026-01-01T00:00:00Z

    // Declared first because the database path comes from it; members are destroyed in reverse
    // order, so the folder goes after the database member.
    QTemporaryDir dir;

    std::shared_ptr<AppDatabase> database =
        std::make_shared<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("verdane_app.db"))));
    // Stores read this member whenever they ask for the time, so assigning to it moves the clock
    // of stores that already exist.
    qint64 now = kStart;
    std::shared_ptr<OfflineQueueStore> queue = storeFor(QStringLiteral("u1"));

    // Another user id gives a second queue in the same database. The clock captures the fixture,
    // so the store must not ask for the time once the fixture is gone.
    std::shared_ptr<OfflineQueueStore> storeFor(const QString& userId) {
        return std::make_shared<OfflineQueueStore>(database, userId, [this] { return now; });
    }

    static Json goalPayload(const QString& id, qint64 createdAt, const QString& title = QStringLiteral("Read")) {
        return Json{{"goalId", json::toStd(id)}, {"createdAt", createdAt}, {"title", json::toStd(title)}};
    }
    static Json actionPayload(const QString& id, qint64 createdAt, const QStringList& goalIds = {}) {
        return Json{{"actionId", json::toStd(id)}, {"createdAt", createdAt},
                    {"title", "Helped"},           {"type", "POSITIVE"},
                    {"seedIds", Json::array({1})}, {"goalIds", json::fromStringList(goalIds)},
                    {"imageNames", Json::array()}};
    }
    // The deadline is one day after creation: kStart gives 1767312000000. Without an action the
    // actionId field is left out, not written as an empty text.
    static Json commitmentPayload(const QString& id, qint64 createdAt, const QString& actionId = {}) {
        Json payload{{"commitmentId", json::toStd(id)},
                     {"createdAt", createdAt},
                     {"deadlineAt", createdAt + 86400000},
                     {"content", "Call mum"}};
        if (!actionId.isEmpty()) {
            payload["actionId"] = json::toStd(actionId);
        }
        return payload;
    }

    void queueGoal(const QString& id, qint64 createdAt = kStart) {
        await(queue->saveDraft(goalPayload(id, createdAt), goalPayload(id, createdAt), id, OfflineEntityType::goal));
    }
    // The goal ids go both into the payload and into the dependencies of the draft. The local
    // image paths are added to the projection and the attachments, while the payload stays without
    // them.
    void queueAction(const QString& id, const QStringList& goalIds = {}, const QStringList& attachments = {},
                     qint64 createdAt = kStart) {
        OfflineDraftOptions options;
        options.dependencyIds = goalIds;
        options.attachments = attachments;
        Json projection = actionPayload(id, createdAt, goalIds);
        projection["localImagePaths"] = json::fromStringList(attachments);
        await(queue->saveDraft(actionPayload(id, createdAt, goalIds), projection, id, OfflineEntityType::action,
                               options));
    }
    // A commitment with an action depends on it, so a test should queue that action under the same
    // id when it needs the pair.
    void queueCommitment(const QString& id, const QString& actionId = {}, qint64 createdAt = kStart) {
        OfflineDraftOptions options;
        if (!actionId.isEmpty()) {
            options.dependencyIds = {actionId};
        }
        await(queue->saveDraft(commitmentPayload(id, createdAt, actionId), commitmentPayload(id, createdAt, actionId),
                               id, OfflineEntityType::commitment, options));
    }

    // Throws instead of using a fatal assertion, which gtest allows only in functions returning
    // void.
    OfflineOperation operation(const QString& id) {
        const std::optional<OfflineOperation> found = await(queue->get(id));
        if (!found) {
            throw std::runtime_error("no queued operation " + id.toStdString());
        }
        return *found;
    }
    // Keeps the order list() gives, so it can be used to check the queue order and not just its
    // members.
    QStringList queuedIds() {
        QStringList ids;
        for (const OfflineOperation& op : await(queue->list())) {
            ids.push_back(op.operationId);
        }
        return ids;
    }
    std::optional<Json> document(const QString& collection, const QString& id, const QString& userId = "u1") {
        AccountDocumentStore documents(database, userId);
        return await(documents.get(collection, id));
    }
};

using OfflineQueueFixture = OfflineQueueFixtureOn<>;

}  // namespace verdane::test
