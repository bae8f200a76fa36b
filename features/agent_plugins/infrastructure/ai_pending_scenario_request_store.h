#pragma once
// The scenario journal of one account: every paid scenario request (the AI
// draft, an action's analysis) from just before it is sent until it is
// settled. Damaged entries are skipped. A record names the server it was sent
// to and is looked up only for that server (records without one count as the
// current server's). A 21st open request is refused rather than an older,
// possibly paid one dropped; writes of one user run one at a time.
#include "features/agent_center/domain/entities/pending_ai_requests.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class StorageService;

class AiPendingScenarioRequestStore {
public:
    static constexpr int kLimit = 20;

    // An empty or absent user id is the guest.
    AiPendingScenarioRequestStore(std::shared_ptr<StorageService> storage, std::optional<QString> userId,
                                  QString apiBase);

    QString key() const;
    // The newest record of the scenario with an equal input at this server.
    QCoro::Task<std::optional<PendingAiScenarioRequest>> find(QString scenarioKey, std::optional<QString> input) const;
    // Replaces a record of the same id; CacheException when 20 other records are open.
    QCoro::Task<> upsert(PendingAiScenarioRequest request) const;
    QCoro::Task<> remove(QString requestId) const;

private:
    QCoro::Task<QList<PendingAiScenarioRequest>> read() const;
    QCoro::Task<> store(QList<PendingAiScenarioRequest> requests) const;

    std::shared_ptr<StorageService> storage_;
    std::optional<QString> userId_;
    QString apiBase_;
};

}  // namespace verdane
