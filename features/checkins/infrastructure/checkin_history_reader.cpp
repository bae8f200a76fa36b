/*
 * Fetches one page of a check-in's records and reduces it to the few fields the milestone needs.
 * The request carries checkinHistoryPage as its answer reader, so the page is built with the
 * answer; the coroutine then hands the bulky decoded body to the thread pool and returns the small
 * page.
 */
#include "features/checkins/infrastructure/checkin_history_reader.h"

#include "core/network/api/api_client.h"
#include "core/network/http/answer_reader.h"
#include "features/tavix/domain/tavix_envelope.h"
#include "features/tavix/domain/tavix_json_readers.h"

#include <QRunnable>
#include <QThreadPool>

#include <utility>

namespace verdane {
namespace {

// The decoded body of a page comes back with the answer, though the reader kept
// only a few fields of it: it is freed on a pool thread, since freeing two
// hundred whole records would take the UI thread longer than reading them.
class ReleaseResponseData : public QRunnable {
public:
    explicit ReleaseResponseData(ResponseData data) : data_(std::move(data)) {}
    // Assigning an empty value frees the body inside run(), on the pool's thread.
    void run() override { data_ = ResponseData(); }

private:
    ResponseData data_;
};

}  // namespace

CheckinHistoryPage checkinHistoryPage(const Json& body) {
    const Json& object = tavix_json::map(tavix_envelope::checkedData(body));
    CheckinHistoryPage page;
    const Json& content = tavix_json::at(object, "content");
    // Content that is not an array leaves the page without entries, while the paging fields are
    // still read.
    if (content.is_array()) {
        page.content.reserve(qsizetype(content.size()));
        for (const Json& record : content) {
            const Json& fields = tavix_json::map(record);
            // The values fill CheckinHistoryEntry by position, so their order must match the order
            // of its fields.
            page.content.append({tavix_json::string(tavix_json::at(fields, "recordId")),
                                 tavix_json::integer(tavix_json::at(fields, "checkinId")),
                                 tavix_json::string(tavix_json::at(fields, "checkinName")),
                                 tavix_json::string(tavix_json::at(fields, "status")),
                                 tavix_json::dateTimeMilliseconds(tavix_json::at(fields, "submittedAt"))});
        }
    }
    page.totalPages = tavix_json::integer(tavix_json::at(object, "totalPages"));
    page.totalElements = tavix_json::integer(tavix_json::at(object, "totalElements"));
    page.number = tavix_json::integer(tavix_json::at(object, "number"));
    // A missing "last" is given the default true, so a caller that walks pages by it stops.
    page.last = tavix_json::boolean(tavix_json::at(object, "last"), true);
    return page;
}

QCoro::Task<CheckinHistoryPage> readCheckinHistoryPage(std::shared_ptr<ApiClient> client, qint64 checkinId, qint64 page,
                                                       qint64 size) {
    HttpOptions options;
    options.answerReader = answerReader(&checkinHistoryPage);
    auto reading = client->get(QStringLiteral("/checkins/%1/records").arg(checkinId),
                               {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("size"), QString::number(size)}},
                               options);
    HttpResponse response = co_await std::move(reading);
    // Only the body is moved out, and the page read by the answer reader stays in the response for
    // the next line. The pool deletes the runnable after it has run.
    QThreadPool::globalInstance()->start(new ReleaseResponseData(std::exchange(response.data, ResponseData())));
    co_return response.readAnswer<CheckinHistoryPage>();
}

}  // namespace verdane
