#include "features/practice/infrastructure/practice_paged_read.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "features/practice/domain/practice_json_fields.h"

namespace verdane {
namespace {

constexpr int practicePageSize = 100;
constexpr int practicePageLimit = 10'000;

QCoro::Task<std::vector<Json>> readPracticePages(UserApi api, QString path, QueryParameters query,
                                                 CompleteReadCheck check) {
    std::vector<Json> collected;
    std::optional<qint64> totalElements;
    for (int page = 1; page <= practicePageLimit; ++page) {
        check();
        QueryParameters pageQuery = query;
        pageQuery.append({QStringLiteral("page"), QString::number(page)});
        pageQuery.append({QStringLiteral("size"), QString::number(practicePageSize)});
        auto reading = api.get(path, std::move(pageQuery));
        const Json data = co_await std::move(reading);
        if (!data.is_object()) {
            throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
        }
        std::vector<Json> content = practice_json::objectsUnder(data, "content");
        if (practice_json::present(data, "content") == nullptr) {
            throw DataFormatException(QStringLiteral("缺少列表数据"), DataOperation::apiList);
        }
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
        if (page >= practice_json::requiredInteger(data, "totalPages")) {
            if (qint64(collected.size()) != *totalElements) {
                throw FormatException(QStringLiteral("分页记录不完整"));
            }
            co_return collected;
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
