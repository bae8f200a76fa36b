#include "features/courses/infrastructure/courses_repository.h"

#include "core/database/account_document_store.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api_exception.h"
#include "core/network/snapshots/read_snapshot.h"
#include "core/platform/logging.h"
#include "features/courses/domain/course_rules.h"
#include "features/tavix/domain/tavix_form_rejections.h"

#include <algorithm>
#include <set>

namespace verdane {
namespace {

constexpr qint64 kCoursePageSize = 100;
constexpr qint64 kCoursePageLimit = 10000;

QString coursePath(qint64 courseId) { return QStringLiteral("/courses/") + QString::number(courseId); }

QueryParameters courseQuery(const Json& query) {
    QueryParameters parameters;
    for (const auto& [name, value] : query.items()) {
        parameters.append({json::toQt(name), value.is_string() ? json::toQt(value.get<std::string>()) : json::toQt(value.dump())});
    }
    return parameters;
}

UserApiException coursePagingFailure(const char* message) { return UserApiException(QString::fromUtf8(message)); }

Json withHistory() { return Json{{"includeHistory", true}}; }

Json arrayOf(const std::vector<Json>& items) {
    Json list = Json::array();
    for (const Json& item : items) {
        list.push_back(item);
    }
    return list;
}

bool sameId(const Json& value, qint64 expected) { return value.is_number_integer() && value.get<qint64>() == expected; }

std::optional<qint64> integerMember(const Json& page, const char* key) {
    const auto it = page.find(key);
    if (it == page.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_number_integer()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    return it->get<qint64>();
}

}  // namespace

bool isDefiniteCourseRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserApiException& e) {
        const int status = e.statusCode().value_or(0);
        if (status < 400 || status > 499 || status == 408 || status == 429) {
            return false;
        }
        return !e.errorCode().value_or(QString()).contains(QLatin1String("REQUEST_CONFLICT"));
    } catch (...) {
        return false;
    }
}

CoursesRepository::CoursesRepository(UserApi api, QString userId, std::shared_ptr<AccountDocumentStore> store)
    : api_(std::move(api)), userId_(std::move(userId)), store_(std::move(store)) {}

QCoro::Task<Json> CoursesRepository::get(QString path, Json query, std::vector<CacheWrite>* deferred) const {
    const UserApi api = api_;
    const std::shared_ptr<AccountDocumentStore> store = store_;
    // A cache-first read keeps its own recording.
    if (ReadSnapshot::current()) {
        auto reading = api.get(path, courseQuery(query));
        co_return co_await std::move(reading);
    }
    const QString documentId = courseCacheDocumentId(path, query);
    std::exception_ptr failure;
    bool noAnswer = false;
    try {
        auto reading = api.get(path, courseQuery(query));
        Json data = co_await std::move(reading);
        if (deferred) {
            // The cached document is made here, once: the write then stores it as it is.
            Json document = Json::object();
            document["data"] = data;
            deferred->push_back({documentId, std::move(document)});
            co_return data;
        }
        try {
            auto keeping = store->put(kCourseCache, documentId, Json{{"data", data}});
            co_await std::move(keeping);
        } catch (const std::exception& e) {
            qCWarning(lcFeatures) << "course cache not written:" << e.what();
        }
        co_return data;
    } catch (const UserApiException& e) {
        noAnswer = !e.statusCode().has_value();
        failure = std::current_exception();
    }
    if (noAnswer) {
        auto looking = store->get(kCourseCache, documentId);
        const std::optional<Json> cached = co_await std::move(looking);
        if (cached && cached->contains("data")) {
            co_return cached->at("data");
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> CoursesRepository::keepInCache(std::vector<CacheWrite> writes) const {
    if (writes.empty()) {
        co_return;
    }
    const std::shared_ptr<AccountDocumentStore> store = store_;
    try {
        auto keeping = store->transaction([&writes](AccountDocumentTransaction& tx) {
            for (const CacheWrite& write : writes) {
                tx.put(kCourseCache, write.documentId, write.document);
            }
        });
        co_await std::move(keeping);
    } catch (const std::exception& e) {
        qCWarning(lcFeatures) << "course cache not written:" << e.what();
    }
}

QCoro::Task<Json> CoursesRepository::getList(QString path, Json query) const {
    auto reading = get(std::move(path), std::move(query));
    const Json data = co_await std::move(reading);
    co_return arrayOf(objectList(data));
}

QCoro::Task<Json> CoursesRepository::courses() const { return getList(QStringLiteral("/courses/catalog"), withHistory()); }

QCoro::Task<Json> CoursesRepository::currentTerms() const { return getList(QStringLiteral("/courses/current-terms")); }

QCoro::Task<Json> CoursesRepository::checkins() const { return getList(QStringLiteral("/checkins")); }

QCoro::Task<Json> CoursesRepository::overview(qint64 courseId) const {
    auto reading = get(coursePath(courseId) + QStringLiteral("/overview"));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

QCoro::Task<Json> CoursesRepository::stages(qint64 courseId) const {
    return getList(coursePath(courseId) + QStringLiteral("/stages/catalog"), withHistory());
}

QCoro::Task<Json> CoursesRepository::terms(qint64 courseId, qint64 stageId) const {
    return getList(coursePath(courseId) + QStringLiteral("/stages/%1/terms").arg(stageId), withHistory());
}

QCoro::Task<Json> CoursesRepository::termOverview(qint64 courseId, qint64 stageId, qint64 termId) const {
    auto reading = get(coursePath(courseId) + QStringLiteral("/stages/%1/terms/%2/overview").arg(stageId).arg(termId));
    const Json data = co_await std::move(reading);
    const Json overview = objectJson(data);
    const Json term = objectJson(overview.value("term", Json()));
    if (!sameId(term.value("courseId", Json()), courseId) || !sameId(term.value("stageId", Json()), stageId) ||
        !sameId(term.value("termId", Json()), termId)) {
        throw UserApiException(QStringLiteral("学期信息不一致，请刷新重试"));
    }
    co_return overview;
}

QCoro::Task<Json> CoursesRepository::credits(qint64 courseId) const {
    auto reading = get(coursePath(courseId) + QStringLiteral("/credits/summary"));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

QCoro::Task<Json> CoursesRepository::assignment(qint64 courseId, qint64 assignmentId) const {
    auto reading = get(coursePath(courseId) + QStringLiteral("/assignments/%1").arg(assignmentId));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

QCoro::Task<Json> CoursesRepository::submission(qint64 courseId, QString submissionId) const {
    auto reading = get(coursePath(courseId) + QStringLiteral("/submissions/") + apiPathSegment(submissionId));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

QCoro::Task<Json> CoursesRepository::submissions(qint64 courseId, qint64 assignmentId) const {
    return allPages(coursePath(courseId) + QStringLiteral("/assignments/%1/submissions").arg(assignmentId),
                    QStringLiteral("submissionId"));
}

QCoro::Task<Json> CoursesRepository::termSubmissions(qint64 courseId, qint64 stageId, qint64 termId,
                                                     std::optional<qint64> assignmentId) const {
    Json query = Json::object();
    if (assignmentId) {
        query["assignmentId"] = *assignmentId;
    }
    auto reading = allPages(coursePath(courseId) + QStringLiteral("/stages/%1/terms/%2/submissions").arg(stageId).arg(termId),
                            QStringLiteral("submissionId"), query);
    const Json items = co_await std::move(reading);
    for (const Json& item : items) {
        if (!sameId(item.value("termId", Json()), termId) ||
            (assignmentId && !sameId(item.value("assignmentId", Json()), *assignmentId))) {
            throw UserApiException(QStringLiteral("提交历史期次信息不一致，请刷新重试"));
        }
    }
    co_return items;
}

QCoro::Task<Json> CoursesRepository::termAssignment(qint64 courseId, qint64 stageId, qint64 termId,
                                                    qint64 assignmentId) const {
    auto reading = termOverview(courseId, stageId, termId);
    const Json overview = co_await std::move(reading);
    for (const Json& item : objectList(overview.value("assignments", Json()))) {
        if (!sameId(item.value("assignmentId", Json()), assignmentId)) {
            continue;
        }
        const std::vector<Json> contexts = objectList(item.value("termContexts", Json()));
        if (contexts.size() != 1 || !sameId(contexts.front().value("termId", Json()), termId) ||
            !sameId(item.value("currentTermId", Json()), termId)) {
            throw UserApiException(QStringLiteral("作业期次信息不一致，请刷新重试"));
        }
        co_return item;
    }
    throw UserApiException(QStringLiteral("本期没有可读取的这份作业"));
}

QCoro::Task<Json> CoursesRepository::comparison(qint64 courseId, QString left, QString right) const {
    const UserApi api = api_;
    auto reading = api.get(coursePath(courseId) + QStringLiteral("/submissions/compare"),
                           {{QStringLiteral("leftSubmissionId"), left}, {QStringLiteral("rightSubmissionId"), right}});
    const Json data = co_await std::move(reading);
    const Json comparison = objectJson(data);
    // Both sides must be objects and the differences a list: the page reads them as such.
    objectJson(comparison.value("left", Json()));
    objectJson(comparison.value("right", Json()));
    objectList(comparison.value("fields", Json()));
    co_return comparison;
}

QCoro::Task<Json> CoursesRepository::allPages(QString path, QString idMember, Json query) const {
    const CoursesRepository self = *this;
    // Every page read is kept in the course cache, all in one transaction once
    // the walk ends (also when it fails), instead of one write per page.
    std::vector<CacheWrite> kept;
    std::exception_ptr failure;
    Json items;
    try {
        auto walking = self.walkPages(std::move(path), std::move(idMember), std::move(query), &kept);
        items = co_await std::move(walking);
    } catch (...) {
        failure = std::current_exception();
    }
    auto keeping = self.keepInCache(std::move(kept));
    co_await std::move(keeping);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return items;
}

QCoro::Task<Json> CoursesRepository::walkPages(QString path, QString idMember, Json query,
                                               std::vector<CacheWrite>* kept) const {
    const CoursesRepository self = *this;
    Json items = Json::array();
    std::set<std::string> seen;
    std::optional<qint64> expectedTotal;
    const std::string idKey = json::toStd(idMember);
    for (qint64 page = 1;; ++page) {
        if (page > kCoursePageLimit) {
            throw coursePagingFailure("历史分页超出范围");
        }
        Json pageQuery = query.is_object() ? query : Json::object();
        pageQuery["page"] = page;
        pageQuery["size"] = kCoursePageSize;
        auto reading = self.get(path, pageQuery, kept);
        Json answer = co_await std::move(reading);
        if (!answer.is_object()) {
            objectJson(answer);  // the data-format failure of a page that is not an object
        }
        const auto contentAt = answer.find("content");
        Json content = contentAt != answer.end() ? std::move(*contentAt) : Json();
        if (!content.is_array() ||
            !std::all_of(content.begin(), content.end(), [](const Json& item) { return item.is_object(); })) {
            objectList(content);  // the list-data failure
        }
        const std::optional<qint64> total = integerMember(answer, "totalElements");
        if (expectedTotal && total != expectedTotal) {
            throw coursePagingFailure("历史在分页期间发生变化，请刷新重试");
        }
        if (!expectedTotal && total) {
            expectedTotal = total;
        }
        if (const std::optional<qint64> number = integerMember(answer, "number"); number && *number != page - 1) {
            throw coursePagingFailure("历史在分页期间发生变化，请刷新重试");
        }
        const bool empty = content.empty();
        for (Json& item : content) {
            const auto id = item.find(idKey);
            if (id == item.end() || id->is_null()) {
                throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
            }
            // Text ids are kept as they are behind "s", which no other value's JSON starts with.
            if (!seen.insert(id->is_string() ? 's' + id->get_ref<const std::string&>() : id->dump()).second) {
                throw coursePagingFailure("历史分页含重复记录，请刷新重试");
            }
            items.push_back(std::move(item));
        }
        const auto last = answer.find("last");
        if (last != answer.end() && last->is_boolean() && last->get<bool>()) {
            break;
        }
        const auto pages = answer.find("totalPages");
        if (pages == answer.end() || !pages->is_number()) {
            throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
        }
        if (double(page) >= pages->get<double>()) {
            break;
        }
        if (empty) {
            throw coursePagingFailure("历史分页不完整，请刷新重试");
        }
    }
    if (expectedTotal && *expectedTotal != qint64(items.size())) {
        throw coursePagingFailure("历史分页不完整，请刷新重试");
    }
    co_return items;
}

QCoro::Task<std::optional<Json>> CoursesRepository::pendingSubmission(QString key) const {
    return store_->get(kCoursePendingSubmissions, key);
}

QCoro::Task<std::optional<Json>> CoursesRepository::draft(QString key) const {
    return store_->get(kCourseAssignmentDrafts, key);
}

QCoro::Task<> CoursesRepository::saveDraft(QString key, Json draft) const {
    return store_->put(kCourseAssignmentDrafts, key, std::move(draft));
}

QCoro::Task<bool> CoursesRepository::discardPending(QString key, Json record) const {
    return store_->deleteIfUnchanged(kCoursePendingSubmissions, key, std::move(record));
}

QCoro::Task<Json> CoursesRepository::submit(qint64 courseId, qint64 assignmentId, qint64 termId, Json body,
                                            Json formSchema) const {
    const UserApi api = api_;
    const std::shared_ptr<AccountDocumentStore> store = store_;
    const std::optional<Json> plain = json::parse(json::toQt(body.dump()));
    if (!plain || !plain->is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    body = *plain;
    const QString key = assignmentKey(courseId, assignmentId, termId);
    auto looking = store->get(kCoursePendingSubmissions, key);
    const std::optional<Json> pending = co_await std::move(looking);
    if (pending && pending->value("body", Json()).dump() != body.dump()) {
        throw UserApiException(QStringLiteral("上一份提交结果尚未确认，请先恢复原请求"));
    }
    // Sends are counted so that only a first send's form rejection drops the record.
    const qint64 sends = pending ? pending->value("sends", qint64(0)) + 1 : 1;
    Json record{{"body", body},
                {"formSchema", pending && pending->contains("formSchema") ? pending->at("formSchema") : formSchema},
                {"sends", sends}};
    const bool first = !pending;
    auto journaling = store->transaction([key, record, first](AccountDocumentTransaction& documents) {
        documents.put(kCoursePendingSubmissions, key, record);
        if (first) {
            documents.put(kCourseAssignmentDrafts, key,
                          Json{{"revision", record["body"].value("assignmentRevision", Json())},
                               {"answers", record["body"].value("answers", Json::object())},
                               {"formSchema", record["formSchema"]}});
        }
    });
    co_await std::move(journaling);

    std::exception_ptr failure;
    Json created;
    try {
        auto sending = api.post(coursePath(courseId) + QStringLiteral("/assignments/%1/submissions").arg(assignmentId), body);
        const Json data = co_await std::move(sending);
        created = objectJson(data);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isDefinitiveTavixFormRejection(failure) && sends == 1) {
            auto dropping = store->deleteIfUnchanged(kCoursePendingSubmissions, key, record);
            co_await std::move(dropping);
        } else if (isDefiniteCourseRefusal(failure)) {
            // Kept for the page's give-up, with the refusal's code so that it survives a restart.
            QString code;
            try {
                std::rethrow_exception(failure);
            } catch (const UserApiException& e) {
                code = e.errorCode().value_or(QStringLiteral("HTTP_%1").arg(e.statusCode().value_or(0)));
            } catch (...) {
            }
            Json refused = record;
            refused["refusedCode"] = json::toStd(code);
            auto marking = store->transaction([key, record, refused](AccountDocumentTransaction& documents) {
                if (documents.get(kCoursePendingSubmissions, key) == record) {
                    documents.put(kCoursePendingSubmissions, key, refused);
                }
            });
            co_await std::move(marking);
        }
        std::rethrow_exception(failure);
    }
    const QString submissionId = created.value("submissionId", Json()).is_string()
                                     ? json::toQt(created.at("submissionId").get<std::string>())
                                     : json::toQt(created.value("submissionId", Json()).dump());
    const QString cacheId = courseCacheDocumentId(coursePath(courseId) + QStringLiteral("/submissions/") +
                                                      apiPathSegment(submissionId),
                                                  Json::object());
    auto confirming = store->transaction([key, cacheId, created](AccountDocumentTransaction& documents) {
        documents.put(kCourseCache, cacheId, Json{{"data", created}});
        documents.remove(kCoursePendingSubmissions, key);
        documents.remove(kCourseAssignmentDrafts, key);
    });
    co_await std::move(confirming);
    co_return created;
}

}  // namespace verdane
