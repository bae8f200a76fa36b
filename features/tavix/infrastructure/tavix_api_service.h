#pragma once
// The client of the service's Tavix endpoints: the programme overview,
// stages, assignments and submissions, credits, check-in definitions and
// records, the AI-feedback quote and the error-report tickets. It sends
// through the shared ApiClient (so a read inside a cache-first provider is
// recorded or replayed) and checks the envelope itself: the body must be an
// object whose "code" (an integer, a real truncated, or an integer text;
// anything else counts as 500) is 200. Ids go into paths as one encoded segment.
#include "features/tavix/domain/entities/tavix_entities.h"
#include "features/tavix/domain/tavix_checkin_service.h"
#include "features/tavix/domain/tavix_envelope.h"

#include <QCoroTask>
#include <QList>

#include <memory>

namespace verdane {

class ApiClient;

class TavixApiService : public TavixCheckinService {
public:
    static constexpr int kSubmissionPageSize = 100;
    static constexpr int kCreditLogPageSize = 20;
    static constexpr int kTicketPageSize = 20;
    static constexpr int kHistoryPageSize = 200;

    explicit TavixApiService(std::shared_ptr<ApiClient> client);

    QCoro::Task<TavixOverview> getOverview() const;
    // Ascending by sortOrder.
    QCoro::Task<QList<TavixStage>> listStages() const;
    QCoro::Task<TavixAssignment> getAssignment(qint64 assignmentId) const;
    QCoro::Task<TavixPage<TavixSubmission>> listAssignmentSubmissions(qint64 assignmentId, qint64 page) const;
    QCoro::Task<TavixSubmission> getSubmission(QString submissionId) const;
    QCoro::Task<TavixCreditSummary> getCreditSummary() const;
    QCoro::Task<TavixPage<TavixCreditLog>> listCreditLogs(qint64 page) const;
    // Ascending by sortOrder.
    QCoro::Task<QList<TavixCheckin>> listCheckins() const;
    QCoro::Task<TavixCheckin> getCheckin(qint64 checkinId) const;
    QCoro::Task<TavixPage<TavixCheckinRecord>> listCheckinRecords(qint64 checkinId, qint64 page,
                                                                  qint64 size = kDefaultRecordPageSize) const override;
    QCoro::Task<TavixPage<TavixCheckinRecord>> listCheckinTimeline(qint64 page,
                                                                   qint64 size = kDefaultRecordPageSize) const;
    // Walks the whole record timeline, 200 a page, one page after another;
    // one category per check-in in order of first appearance, each record
    // counted once. Fails whole when any page fails.
    QCoro::Task<QList<TavixCheckinHistoryCategory>> listCheckinHistoryCategories() const;
    QCoro::Task<TavixCheckinRecord> getCheckinRecord(QString recordId) const;
    // A POST without a body; never inside a cache-first read.
    QCoro::Task<TavixCheckinFeedbackQuote> quoteCheckinFeedback(QString recordId) const override;
    QCoro::Task<TavixPage<TavixTicket>> listFeedbackTickets(qint64 page) const override;
    // Sends exactly {"targetType", "targetId", "content"}; never inside a cache-first read.
    QCoro::Task<TavixTicket> createFeedbackTicket(QString targetType, QString targetId, QString content) const override;

private:
    std::shared_ptr<ApiClient> client_;
};

}  // namespace verdane
