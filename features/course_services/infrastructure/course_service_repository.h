#pragma once
// The client of the course services: service points and their ledger, team
// summaries and complaints about AI answers. The two writes, a team-summary
// submission and an AI-feedback complaint, go through a journal of pending
// requests, so a write whose answer was lost is replayed with its request id
// and is never sent twice under different ids. The account's documents also
// hold the drafts that the editors keep while the user types.
#include "core/database/account_document_store.h"
#include "core/json/json.h"
#include "core/network/api/user_api.h"
#include "core/network/api/pending_operation_store.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class CourseServiceRepository {
public:
    static constexpr int pageSize = 20;

    CourseServiceRepository(UserApi api, std::shared_ptr<AccountDocumentStore> documents);

    const UserApi& api() const { return api_; }
    const std::shared_ptr<AccountDocumentStore>& documents() const { return documents_; }
    const PendingOperationStore& journal() const { return journal_; }

    QCoro::Task<Json> points() const;
    QCoro::Task<Json> ledger(int page) const;
    QCoro::Task<std::vector<Json>> available() const;
    QCoro::Task<Json> submissions(int page) const;
    QCoro::Task<Json> submission(QString submissionId) const;
    QCoro::Task<Json> target(std::optional<QString> conversationId, std::optional<QString> invocationId) const;
    QCoro::Task<Json> feedbacks(int page) const;
    QCoro::Task<Json> feedback(QString caseId) const;

    // `body` holds expectedVersion, action and answers.
    QCoro::Task<Json> sendSummary(qint64 summaryId, qint64 termId, Json body) const;
    QCoro::Task<Json> sendFeedback(QString key, Json body) const;
    // Replays the key's record with its request id.
    QCoro::Task<Json> recover(QString key) const;
    // Drops the key's record when every attempt of it was definitely refused.
    QCoro::Task<> releaseRejected(QString key) const;
    QCoro::Task<std::optional<Json>> pending(QString key) const;

private:
    QCoro::Task<Json> begin(QString key, QString kind, Json body) const;
    QCoro::Task<Json> attempt(Json record) const;
    QCoro::Task<Json> page(QString path, int page) const;

    UserApi api_;
    std::shared_ptr<AccountDocumentStore> documents_;
    PendingOperationStore journal_;
};

}  // namespace verdane
