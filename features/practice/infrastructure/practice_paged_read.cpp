/*
 * Reads the service's paged lists into one vector and fails if the list changed on the way. The
 * first page is read alone, since its answer gives the total and the page count; later pages are
 * requested ahead through a queue and checked strictly in page order. `takePracticePage` does the
 * checking and collecting, with the expected total and the collected elements shared across calls.
 * `readAllPracticePages` runs this inside a complete-read limit, while the two single reads only
 * check the shape of one answer.
 */
#include "features/practice/infrastructure/practice_paged_read.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/platform/settled.h"
#include "features/practice/domain/practice_json_fields.h"

#include <algorithm>
#include <deque>

namespace verdane {
namespace {

constexpr int practicePageSize = 100;
// With 100 elements to a page this caps a list at 1,000,000 elements.
constexpr int practicePageLimit = 10'000;

constexpr int practicePagesAtOnce = 3;

// Takes the query by value, so the caller's base query stays unchanged and can serve the next
// page.
QueryParameters practicePageQuery(QueryParameters query, int page) {
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("size"), QString::number(practicePageSize)});
    return query;
}

// Checks one page against the first and moves its elements out of it; true when it was the last page.
bool takePracticePage(Json& data, int page, std::optional<qint64>& totalElements, std::vector<Json>& collected) {
    if (!data.is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    if (practice_json::present(data, "content") == nullptr) {
        throw DataFormatException(QStringLiteral("缺少列表数据"), DataOperation::apiList);
    }
    // Called for its check alone; the elements are moved out of `data` itself below.
    practice_json::objectListUnder(data, "content");
    Json& content = data["content"];
    const qint64 total = practice_json::requiredInteger(data, "totalElements");
    if (!totalElements) {
        totalElements = total;
    }
    // The answer counts pages from 0, so page 2 must come back with number 1. A different total
    // means elements were added or removed between two pages.
    if (total != *totalElements || practice_json::requiredInteger(data, "number") != page - 1) {
        throw UserApiException(practicePagesChangedMessage);
    }
    for (Json& element : content) {
        collected.push_back(std::move(element));
    }
    // With 250 elements in 3 pages, pages 1 and 2 return false and page 3 compares the collected
    // count with 250. An empty list with 0 pages is finished at page 1, as 0 collected equals a
    // total of 0.
    if (page < practice_json::requiredInteger(data, "totalPages")) {
        return false;
    }
    if (qint64(collected.size()) != *totalElements) {
        throw FormatException(QStringLiteral("分页记录不完整"));
    }
    return true;
}

// Page 1 first; then the pages its answer announces, a few in flight at
// once: each page is checked in page order as if the pages had come one after
// another, and the next page is asked for as soon as one is checked, so the
// service never waits for a whole group to be read. A failure is raised once
// every page asked for has settled.
QCoro::Task<std::vector<Json>> readPracticePages(UserApi api, QString path, QueryParameters query,
                                                 CompleteReadCheck check) {
    std::vector<Json> collected;
    std::optional<qint64> totalElements;
    check();
    auto first = api.get(path, practicePageQuery(query, 1));
    Json firstPage = co_await std::move(first);
    if (takePracticePage(firstPage, 1, totalElements, collected)) {
        co_return collected;
    }
    // Still readable here, because only the elements of "content" were moved out of the page.
    qint64 announced = practice_json::requiredInteger(firstPage, "totalPages");
    std::deque<QCoro::Task<Settled<Json>>> reads;
    int asked = 1;
    const auto askUpTo = [&](int page) {
        // With 5 pages announced, the turn of page 2 asks for pages 2 to 4, the turn of page 3
        // adds page 5, and later turns add nothing. Taking the minimum before the conversion keeps
        // the value within int.
        const int last = int(std::min<qint64>({announced, qint64(page), qint64(practicePageLimit)}));
        while (asked < last) {
            ++asked;
            // `settled` turns a failure into a value, so a read that fails early can wait in the
            // queue until its turn.
            reads.push_back(settled(api.get(path, practicePageQuery(query, asked))));
        }
    };
    std::exception_ptr failure;
    bool complete = false;
    for (int page = 2; page <= practicePageLimit && !complete && !failure; ++page) {
        try {
            check();
            askUpTo(page + practicePagesAtOnce - 1);
            if (reads.empty()) {
                break;
            }
            QCoro::Task<Settled<Json>> read = std::move(reads.front());
            reads.pop_front();
            Settled<Json> answer = co_await std::move(read);
            if (answer.error) {
                std::rethrow_exception(answer.error);
            }
            complete = takePracticePage(*answer.value, page, totalElements, collected);
            if (!complete) {
                announced = practice_json::requiredInteger(*answer.value, "totalPages");
            }
        } catch (...) {
            // C++ allows no co_await in a catch block, so the failure is kept and raised after the
            // remaining reads have been awaited.
            failure = std::current_exception();
        }
    }
    // Reads can be left over after a failure, or when a later page reports fewer pages than were
    // announced before. Their results and errors are dropped, since the outcome is already
    // decided.
    while (!reads.empty()) {
        QCoro::Task<Settled<Json>> read = std::move(reads.front());
        reads.pop_front();
        co_await std::move(read);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Reached when the page limit is used up and the last page read still announces more.
    if (!complete) {
        throw FormatException(QStringLiteral("分页数量异常"));
    }
    co_return collected;
}

}  // namespace

QCoro::Task<Json> getPracticeObject(UserApi api, QString path, QueryParameters query) {
    auto reading = api.get(std::move(path), std::move(query));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

QCoro::Task<std::vector<Json>> getPracticeObjects(UserApi api, QString path, QueryParameters query) {
    auto reading = api.get(std::move(path), std::move(query));
    const Json data = co_await std::move(reading);
    co_return objectList(data);
}

QCoro::Task<std::vector<Json>> readAllPracticePages(UserApi api, QString path, QueryParameters query,
                                                    std::chrono::milliseconds limit) {
    // The closure owns its own api, path and query, so the read does not depend on this function's
    // parameters.
    auto reading = readCompleteSnapshot(
        [api = std::move(api), path = std::move(path), query = std::move(query)](CompleteReadCheck check) {
            return readPracticePages(api, path, query, std::move(check));
        },
        limit);
    co_return co_await std::move(reading);
}

}  // namespace verdane
