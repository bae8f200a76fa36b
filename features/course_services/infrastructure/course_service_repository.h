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

class CourseSummaryImageStore;

class CourseServiceRepository {
public:
    static constexpr int pageSize = 20;

    CourseServiceRepository(UserApi api, std::shared_ptr<AccountDocumentStore> documents);

    // The account the repository acts for.
    const QString& userId() const { return api_.userId(); }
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
    // A published course summary as the service gives it (an object).
    QCoro::Task<Json> courseSummary(QString summaryId) const;
    // The report images of the summaries, kept on disk under `root`.
    std::shared_ptr<CourseSummaryImageStore> summaryImages(QString baseUrl, QString root) const;

    // The device draft of an editor (a team summary's or a complaint's) under
    // `collection`; the drop leaves a draft that changed since `draft` was read.
    QCoro::Task<std::optional<Json>> draft(QString collection, QString key) const;
    QCoro::Task<bool> dropDraft(QString collection, QString key, Json draft) const;

    // The favourite summaries of this device under `collection`.
    QCoro::Task<std::vector<Json>> favorites(QString collection) const;
    QCoro::Task<> setFavorite(QString collection, QString summaryId, bool favorite) const;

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
