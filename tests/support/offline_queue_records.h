/*
 * Each helper builds one record's JSON and waits for saveDraft to finish, so the test goes on with
 * the save done. The same JSON is handed over twice, as the first two arguments, and the id is
 * given both inside it and beside it, so the two must agree.
 */
#pragma once
// Queues records as the drafts do (client-made id, real creation time), for
// tests of the views and coordinators over the offline queue.
#include "core/json/json.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "tests/support/async.h"

namespace verdane::test {

inline void queueOfflineGoal(OfflineQueueStore& queue, const QString& id, qint64 createdAt,
                             const QString& title = QStringLiteral("Read daily")) {
    const Json payload{{"goalId", json::toStd(id)}, {"createdAt", createdAt}, {"title", json::toStd(title)}};
    await(queue.saveDraft(payload, payload, id, OfflineEntityType::goal));
}

inline void queueOfflineCommitment(OfflineQueueStore& queue, const QString& id, qint64 createdAt,
                                   const QString& content, const QString& actionId = {}) {
    // The deadline lies 24 hours after creation, counted in milliseconds: createdAt 1000 gives
    // deadlineAt 86401000.
    Json payload{{"commitmentId", json::toStd(id)},
                 {"createdAt", createdAt},
                 {"deadlineAt", createdAt + 86400000},
                 {"content", json::toStd(content)}};
    OfflineDraftOptions options;
    // An action id goes both into the payload and into the draft's dependencies; an empty one
    // leaves the key out and the dependencies at their default.
    if (!actionId.isEmpty()) {
        payload["actionId"] = json::toStd(actionId);
        options.dependencyIds = {actionId};
    }
    await(queue.saveDraft(payload, payload, id, OfflineEntityType::commitment, options));
}

inline void queueOfflineAction(OfflineQueueStore& queue, const QString& id, qint64 createdAt,
                               const QString& title = QStringLiteral("Helped a neighbour")) {
    // goalIds and imageNames are sent as empty arrays, not left out.
    const Json payload{{"actionId", json::toStd(id)}, {"createdAt", createdAt},      {"title", json::toStd(title)},
                       {"type", "POSITIVE"},          {"seedIds", Json::array({1})}, {"goalIds", Json::array()},
                       {"imageNames", Json::array()}};
    await(queue.saveDraft(payload, payload, id, OfflineEntityType::action));
}

}  // namespace verdane::test
