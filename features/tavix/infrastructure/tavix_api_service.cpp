/*
 * Turns a call for a Tavix or check-in resource into a request on the shared ApiClient, waits for
 * the answer, unwraps its envelope and builds the domain object with fromJson. Single objects and
 * pages go through tavixGet or tavixPost; the stage and check-in lists call the client directly
 * because they unwrap a list and sort it. The history walk is the one method that sends several
 * requests, reading its pages with its own answer reader. The service holds no state but the
 * client.
 */
#include "features/tavix/infrastructure/tavix_api_service.h"

#include "core/network/api/api_client.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/http/answer_reader.h"
#include "features/tavix/infrastructure/tavix_timeline_page.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace verdane {
namespace {

// Sends both numbers as given, without clamping; the history walk below counts its pages from 1.
QueryParameters tavixPageQuery(qint64 page, qint64 size) {
    return {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("size"), QString::number(size)}};
}

// Works for any entity with a static fromJson and a sortOrder. The sort is stable, so entries with
// equal sortOrder keep the order of the answer: A(2), B(1), C(1) becomes B, C, A.
template <typename T>
QList<T> tavixSortedBySortOrder(const Json& list) {
    QList<T> items;
    for (const Json& each : list) {
        items.append(T::fromJson(each));
    }
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.sortOrder < b.sortOrder; });
    return items;
}

// Takes its arguments by value because the coroutine outlives the calling expression: references
// to the caller's temporary path or query could dangle once it suspends. The copied shared_ptr
// keeps the client alive until the answer is in. An exception thrown while unwrapping surfaces at
// the caller's co_await, before its fromJson runs.
QCoro::Task<Json> tavixGet(std::shared_ptr<ApiClient> client, QString path, QueryParameters query = {}) {
    auto reading = client->get(std::move(path), std::move(query));
    const HttpResponse response = co_await std::move(reading);
    co_return tavix_envelope::data(response.json());
}

// A nullopt body means a POST without one, as the feedback quote sends it; the ticket passes an
// object.
QCoro::Task<Json> tavixPost(std::shared_ptr<ApiClient> client, QString path, std::optional<Json> body) {
    auto sending = client->post(std::move(path), std::move(body));
    const HttpResponse response = co_await std::move(sending);
    co_return tavix_envelope::data(response.json());
}

}  // namespace

TavixApiService::TavixApiService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<TavixOverview> TavixApiService::getOverview() const {
    auto reading = tavixGet(client_, QStringLiteral("/tavix/overview"));
    const Json data = co_await std::move(reading);
    co_return TavixOverview::fromJson(data);
}

QCoro::Task<QList<TavixStage>> TavixApiService::listStages() const {
    // The local copy keeps the client alive across the wait, even if the service is destroyed
    // meanwhile.
    auto client = client_;
    auto reading = client->get(QStringLiteral("/tavix/stages"));
    const HttpResponse response = co_await std::move(reading);
    co_return tavixSortedBySortOrder<TavixStage>(tavix_envelope::dataList(response.json()));
}

QCoro::Task<TavixAssignment> TavixApiService::getAssignment(qint64 assignmentId) const {
    auto reading = tavixGet(client_, QStringLiteral("/tavix/assignments/") + QString::number(assignmentId));
    const Json data = co_await std::move(reading);
    co_return TavixAssignment::fromJson(data);
}

QCoro::Task<TavixPage<TavixSubmission>> TavixApiService::listAssignmentSubmissions(qint64 assignmentId,
                                                                                    qint64 page) const {
    auto reading = tavixGet(client_,
                            QStringLiteral("/tavix/assignments/") + QString::number(assignmentId) +
                                QStringLiteral("/submissions"),
                            tavixPageQuery(page, kSubmissionPageSize));
    const Json data = co_await std::move(reading);
    co_return TavixPage<TavixSubmission>::fromJson(data);
}

QCoro::Task<TavixSubmission> TavixApiService::getSubmission(QString submissionId) const {
    // Submission and record ids are text and could contain a slash or question mark, so they are
    // encoded before joining the path. The qint64 ids elsewhere print as plain digits and need no
    // encoding.
    auto reading = tavixGet(client_, QStringLiteral("/tavix/submissions/") + apiPathSegment(submissionId));
    const Json data = co_await std::move(reading);
    co_return TavixSubmission::fromJson(data);
}

QCoro::Task<TavixCreditSummary> TavixApiService::getCreditSummary() const {
    auto reading = tavixGet(client_, QStringLiteral("/tavix/credits/summary"));
    const Json data = co_await std::move(reading);
    co_return TavixCreditSummary::fromJson(data);
}

QCoro::Task<TavixPage<TavixCreditLog>> TavixApiService::listCreditLogs(qint64 page) const {
    auto reading = tavixGet(client_, QStringLiteral("/tavix/credits/logs"), tavixPageQuery(page, kCreditLogPageSize));
    const Json data = co_await std::move(reading);
    co_return TavixPage<TavixCreditLog>::fromJson(data);
}

QCoro::Task<QList<TavixCheckin>> TavixApiService::listCheckins() const {
    auto client = client_;
    auto reading = client->get(QStringLiteral("/checkins"));
    const HttpResponse response = co_await std::move(reading);
    co_return tavixSortedBySortOrder<TavixCheckin>(tavix_envelope::dataList(response.json()));
}

QCoro::Task<TavixCheckin> TavixApiService::getCheckin(qint64 checkinId) const {
    auto reading = tavixGet(client_, QStringLiteral("/checkins/") + QString::number(checkinId));
    const Json data = co_await std::move(reading);
    co_return TavixCheckin::fromJson(data);
}

QCoro::Task<TavixPage<TavixCheckinRecord>> TavixApiService::listCheckinRecords(qint64 checkinId, qint64 page,
                                                                               qint64 size) const {
    auto reading = tavixGet(client_,
                            QStringLiteral("/checkins/") + QString::number(checkinId) + QStringLiteral("/records"),
                            tavixPageQuery(page, size));
    const Json data = co_await std::move(reading);
    co_return TavixPage<TavixCheckinRecord>::fromJson(data);
}

QCoro::Task<TavixPage<TavixCheckinRecord>> TavixApiService::listCheckinTimeline(qint64 page, qint64 size) const {
    // The same endpoint as the history walk, but here the caller chooses the page size and gets
    // the full records.
    auto reading = tavixGet(client_, QStringLiteral("/checkins/records/timeline"), tavixPageQuery(page, size));
    const Json data = co_await std::move(reading);
    co_return TavixPage<TavixCheckinRecord>::fromJson(data);
}

// Folds the timeline into one category per check-in. Pages are fetched one after another, so rows
// can shift between two requests: if a new record is put in front, the last row of page 1 comes
// back as the first of page 2. The seen set keeps such a repeat from being counted twice.
QCoro::Task<QList<TavixCheckinHistoryCategory>> TavixApiService::listCheckinHistoryCategories() const {
    const std::shared_ptr<ApiClient> client = client_;
    QSet<QString> seen;
    QList<TavixCheckinHistoryCategory> categories;  // in order of first appearance
    // Maps a check-in id to its position in categories. A position stays right when append
    // reallocates the list, where a pointer would not. Records of check-ins 7, 9, 7 give positions
    // 7 to 0 and 9 to 1, with counts 2 and 1.
    QHash<qint64, qsizetype> indexOf;
    // Each page is read on the transport's worker, from the answer's text
    // without a tree of its data: the UI thread only counts.
    HttpOptions options;
    options.skipSucceededData = true;
    options.answerReader =
        answerReader([](const Json& body, std::string_view text) { return tavixTimelinePage(body, text); });
    for (qint64 page = 1;; ++page) {
        auto reading = client->get(QStringLiteral("/checkins/records/timeline"), tavixPageQuery(page, kHistoryPageSize),
                                   options);
        const HttpResponse response = co_await std::move(reading);
        // Takes the page that the answer reader above made from this response.
        const TavixTimelinePage records = response.readAnswer<TavixTimelinePage>();
        for (const TavixTimelineEntry& record : records.content) {
            if (seen.contains(record.recordId)) {
                continue;
            }
            seen.insert(record.recordId);
            const auto found = indexOf.constFind(record.checkinId);
            if (found == indexOf.constEnd()) {
                indexOf.insert(record.checkinId, categories.size());
                // The name and time come from the first record met for the check-in; later ones
                // only raise the count.
                categories.append(
                    {record.checkinId, record.checkinName, 1, tavix_json::dateTimeOf(record.submittedAtMs)});
            } else {
                ++categories[*found].recordCount;
            }
        }
        // Any one of the three signs ends the walk, so it does not hang on a single field of the
        // answer. With totalPages 3 it stops after page 3 even if last is false, and an empty page
        // stops it even if totalPages promises more.
        if (records.last || records.content.isEmpty() || page >= records.totalPages) {
            break;
        }
    }
    co_return categories;
}

QCoro::Task<TavixCheckinRecord> TavixApiService::getCheckinRecord(QString recordId) const {
    auto reading = tavixGet(client_, QStringLiteral("/checkins/records/") + apiPathSegment(recordId));
    const Json data = co_await std::move(reading);
    co_return TavixCheckinRecord::fromJson(data);
}

QCoro::Task<TavixCheckinFeedbackQuote> TavixApiService::quoteCheckinFeedback(QString recordId) const {
    auto sending = tavixPost(client_,
                             QStringLiteral("/checkins/records/") + apiPathSegment(recordId) +
                                 QStringLiteral("/feedback-quote"),
                             std::nullopt);
    const Json data = co_await std::move(sending);
    co_return TavixCheckinFeedbackQuote::fromJson(data);
}

QCoro::Task<TavixPage<TavixTicket>> TavixApiService::listFeedbackTickets(qint64 page) const {
    auto reading = tavixGet(client_, QStringLiteral("/feedback-tickets"), tavixPageQuery(page, kTicketPageSize));
    const Json data = co_await std::move(reading);
    co_return TavixPage<TavixTicket>::fromJson(data);
}

QCoro::Task<TavixTicket> TavixApiService::createFeedbackTicket(QString targetType, QString targetId,
                                                               QString content) const {
    Json body{{"targetType", json::toStd(targetType)},
              {"targetId", json::toStd(targetId)},
              {"content", json::toStd(content)}};
    auto sending = tavixPost(client_, QStringLiteral("/feedback-tickets"), std::move(body));
    const Json data = co_await std::move(sending);
    co_return TavixTicket::fromJson(data);
}

}  // namespace verdane
