#pragma once
// The chat journal of one account at one server: every agent chat request from
// just before its stream is opened until the service has confirmed or refused
// it, so that a request whose outcome was lost is settled by its id after a
// break or a restart, never sent again under a new one.
//
// Stored under "ai.chat.pending.v2:" + the compact JSON of [API base, user id]
// as a list of JSON texts, newest first, at most 20. Reads are strict: a
// damaged list fails every operation and is left exactly as it is. Earlier
// versions' per-user list (without the server) is read but never written; one
// of its entries joins the current list only once the current server has
// known the request (confirmEnvironment), which is recorded as a claim.
// Writes of one user are serialised in the process and verified by reading back.
#include "features/agent_center/domain/entities/pending_ai_requests.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class StorageService;

class AiPendingRequestStore {
public:
    static constexpr int kLimit = 20;

    AiPendingRequestStore(std::shared_ptr<StorageService> storage, std::optional<QString> userId, QString apiBase);

    const std::optional<QString>& userId() const { return userId_; }
    const QString& apiBase() const { return apiBase_; }

    // The first entry of the merged view for the agent and conversation
    // (nothing matches only an entry without a conversation).
    QCoro::Task<std::optional<PendingAiChatRequest>> find(QString agentCode, std::optional<QString> conversationId) const;
    QCoro::Task<> upsert(PendingAiChatRequest request) const;
    QCoro::Task<> remove(QString requestId) const;
    // Adopts the matching unclaimed legacy entry into the current list and claims it for this server.
    QCoro::Task<> confirmEnvironment(QString requestId, QString agentCode) const;

    QString key() const;
    QString legacyKey() const;
    QString claimsKey() const { return legacyKey() + QStringLiteral(":verified_origins"); }

private:
    QCoro::Task<QList<PendingAiChatRequest>> readKey(QString key) const;
    QCoro::Task<Json> claims() const;
    QCoro::Task<QList<PendingAiChatRequest>> unclaimedLegacy() const;
    QCoro::Task<> write(QList<PendingAiChatRequest> requests) const;
    QCoro::Task<> upsertLocked(PendingAiChatRequest request) const;
    QCoro::Task<> removeLocked(QString requestId) const;
    QCoro::Task<> confirmLocked(QString requestId, QString agentCode) const;

    std::shared_ptr<StorageService> storage_;
    std::optional<QString> userId_;
    QString apiBase_;
};

}  // namespace verdane
