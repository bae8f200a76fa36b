#include "features/practice/infrastructure/practice_paged_read.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/platform/settled.h"
#include "features/practice/domain/practice_json_fields.h"

#include <algorithm>

namespace verdane {
namespace {

constexpr int practicePageSize = 100;
constexpr int practicePageLimit = 10'000;

constexpr int practicePagesAtOnce = 3;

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
    practice_json::objectListUnder(data, "content");
    Json& content = data["content"];
    const qint64 total = practice_json::requiredInteger(data, "totalElements");
    if (!totalElements) {
        totalElements = total;
    }
    if (total != *totalElements || practice_json::requiredInteger(data, "number") != page - 1) {
        throw UserApiException(practicePagesChangedMessage);
    }
    for (Json& element : content) {
        collected.push_back(std::move(element));
    }
    if (page < practice_json::requiredInteger(data, "totalPages")) {
        return false;
    }
    if (qint64(collected.size()) != *totalElements) {
        throw FormatException(QStringLiteral("分页记录不完整"));
    }
    return true;
}

// Page 1 first; then the pages its answer announces, a few at a time, each
// checked in page order as if they had come one after another.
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
    qint64 announced = practice_json::requiredInteger(firstPage, "totalPages");
    for (int page = 2; page <= practicePageLimit;) {
        check();
        const int last = int(std::clamp<qint64>(announced, page, std::min(page + practicePagesAtOnce - 1,
                                                                           practicePageLimit)));
        std::vector<QCoro::Task<Settled<Json>>> reads;
        for (int next = page; next <= last; ++next) {
            reads.push_back(settled(api.get(path, practicePageQuery(query, next))));
        }
        std::vector<Settled<Json>> answers;
        for (QCoro::Task<Settled<Json>>& read : reads) {
            Settled<Json> answer = co_await std::move(read);
            answers.push_back(std::move(answer));
        }
        for (Settled<Json>& answer : answers) {
            if (answer.error) {
                std::rethrow_exception(answer.error);
            }
            if (takePracticePage(*answer.value, page, totalElements, collected)) {
                co_return collected;
            }
            announced = practice_json::requiredInteger(*answer.value, "totalPages");
            ++page;
        }
    }
    throw FormatException(QStringLiteral("分页数量异常"));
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
    auto reading = readCompleteSnapshot(
        [api = std::move(api), path = std::move(path), query = std::move(query)](CompleteReadCheck check) {
            return readPracticePages(api, path, query, std::move(check));
        },
        limit);
    co_return co_await std::move(reading);
}

}  // namespace verdane
