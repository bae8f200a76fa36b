/*
 * Reads the course programme from the service and sends assignment submissions, with the account's
 * document store behind both. Most reads pass through readCourse, which falls back to the cached
 * copy when no answer arrived, and get or keepCourseWalk writes fresh answers back. Paged lists
 * are walked one page at a time, checked for consistency, then stored in one transaction. A
 * submission is journaled before it is sent and leaves the journal once its answer is stored, so
 * an interrupted send can be repeated with the same body. Credit log pages and comparisons go
 * straight to the service and are not cached.
 */
#include "features/courses/infrastructure/courses_repository.h"

#include "core/database/account_document_store.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api_exception.h"
#include "core/network/snapshots/read_snapshot.h"
#include "core/platform/logging.h"
#include "core/platform/settled.h"
#include "features/courses/domain/course_rules.h"
#include "features/tavix/domain/tavix_form_rejections.h"

#include <algorithm>
#include <set>

namespace verdane {
namespace {

constexpr qint64 kCoursePageSize = 100;
// Bounds a walk whose answers never signal an end: 10000 pages of 100 are at most a million items.
constexpr qint64 kCoursePageLimit = 10000;

QString coursePath(qint64 courseId) { return QStringLiteral("/courses/") + QString::number(courseId); }

// Texts go in without JSON quotes and other values in their JSON form, so true becomes "true" and
// 100 becomes "100".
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

// Strict on type: a missing id, passed as null, and a text such as "12" both fail the comparison.
bool sameId(const Json& value, qint64 expected) { return value.is_number_integer() && value.get<qint64>() == expected; }

// Missing and null both mean the service gave no value, which callers accept; any other value that
// is not an integer is a malformed page and throws.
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

// One read's data, and whether the service gave it (a copy served from the cache is not kept again).
struct CourseAnswer {
    Json data;
    // Decides whether the caller writes the data to the cache, nothing else.
    bool fromService = false;
};

// The direct read: inside a ReadSnapshot (a cache-first read keeps its own
// recording) only the service's answer; otherwise the service's answer, or
// the cached copy when no answer arrived.
QCoro::Task<CourseAnswer> readCourse(UserApi api, std::shared_ptr<AccountDocumentStore> store, QString path, Json query) {
    if (ReadSnapshot::current()) {
        auto reading = api.get(path, courseQuery(query));
        Json data = co_await std::move(reading);
        // Marked as not from the service although it is, so that neither get nor keepCourseWalk
        // writes it to the cache as well. A failure here goes straight to the caller, without the
        // cached copy.
        co_return CourseAnswer{std::move(data), false};
    }
    // The failure is carried out of the handler because co_await is not allowed inside a catch
    // block, and the cache lookup has to wait.
    std::exception_ptr failure;
    bool noAnswer = false;
    try {
        auto reading = api.get(path, courseQuery(query));
        Json data = co_await std::move(reading);
        co_return CourseAnswer{std::move(data), true};
    } catch (const UserApiException& e) {
        // A failure with a status code is an answer: a 403 or 500 is passed on and never hidden
        // behind an old copy. Only a failure without one may use the cache.
        noAnswer = !e.statusCode().has_value();
        failure = std::current_exception();
    }
    if (noAnswer) {
        auto looking = store->get(kCourseCache, courseCacheDocumentId(path, query));
        std::optional<Json> cached = co_await std::move(looking);
        if (cached && cached->contains("data")) {
            co_return CourseAnswer{std::move(cached->at("data")), false};
        }
    }
    // Reached after a refusal and also when the cache has no copy; the caller then sees the
    // original failure, not a cache miss.
    std::rethrow_exception(failure);
}

// Overwrites any page and size the caller gave. Pages count from 1 here, while the "number" in an
// answer counts from 0. The fixed order of the two keys keeps the cache id the same from one walk
// to the next.
Json coursePageQuery(const Json& query, qint64 page) {
    Json pageQuery = query;
    pageQuery["page"] = page;
    pageQuery["size"] = kCoursePageSize;
    return pageQuery;
}

// A page a walk read, as the course cache keeps it: {"data": page}.
struct CoursePage {
    // Empty for a page that is not to be kept.
    QString documentId;
    Json document;
    bool keep = false;  // the service gave it
};

// The pages of one walk, in order, and the items gathered from them.
struct CourseWalk {
    std::vector<CoursePage> pages;
    Json items = Json::array();
    // Set once the items have been moved out of the pages, so that allPages does not gather a
    // second time.
    bool gathered = false;
};

// Moves the items of the walk's pages, in order, into its items; the pages are left empty.
void gatherWalkItems(CourseWalk& walk) {
    // Needs a walk that passed every check: each page must hold "data" with a "content" list, or
    // at() throws. The counting pass lets the list reserve its full size once instead of growing
    // as items arrive.
    std::size_t count = 0;
    for (const CoursePage& page : walk.pages) {
        count += page.document.at("data").at("content").size();
    }
    walk.items.get_ref<Json::array_t&>().reserve(count);
    for (CoursePage& page : walk.pages) {
        for (Json& item : page.document.at("data").at("content")) {
            walk.items.push_back(std::move(item));
        }
    }
    walk.pages.clear();
    walk.gathered = true;
}

// Keeps every page of the walk that the service gave in the course cache, all
// in one transaction once the walk ends (also when it failed), instead of one
// write per page. The items of a whole walk are gathered from the pages there,
// once they are written, so that the pages are neither copied nor freed on
// this thread. A failed write is only logged.
QCoro::Task<> keepCourseWalk(std::shared_ptr<AccountDocumentStore> store, std::shared_ptr<CourseWalk> walk, bool whole) {
    // With nothing to write, the pages stay as they are and gathered stays false; allPages then
    // gathers the items itself.
    if (std::none_of(walk->pages.begin(), walk->pages.end(), [](const CoursePage& page) { return page.keep; })) {
        co_return;
    }
    try {
        // The lambda holds its own share of the walk, so the pages live as long as the transaction
        // needs them.
        auto keeping = store->transaction([walk, whole](AccountDocumentTransaction& tx) {
            for (const CoursePage& page : walk->pages) {
                if (page.keep) {
                    tx.put(kCourseCache, page.documentId, page.document);
                }
            }
            // Must follow the loop above: gathering moves the items out of the documents, and a
            // page written afterwards would hold emptied entries. The pages of a broken walk are
            // dropped, since its items are never returned.
            if (whole) {
                gatherWalkItems(*walk);
            } else {
                walk->pages.clear();
            }
        });
        co_await std::move(keeping);
    } catch (const std::exception& e) {
        // The read itself succeeded, so a cache failure must not fail it. If gathering had not
        // happened yet, the pages are still there for allPages.
        qCWarning(lcFeatures) << "course cache not written:" << e.what();
    }
}

// Reads the pages of `path` one after another, each only once the one before
// has passed its checks; every page read goes to `walk`, also the one that
// failed a check.
QCoro::Task<> walkCoursePages(UserApi api, std::shared_ptr<AccountDocumentStore> store, QString path, QString idMember,
                              Json query, std::shared_ptr<CourseWalk> walk) {
    const Json base = query.is_object() ? query : Json::object();
    // Spans all pages of the walk, so an id repeated on a later page is noticed too.
    std::set<std::string> seen;
    std::optional<qint64> expectedTotal;
    qint64 count = 0;
    const std::string idKey = json::toStd(idMember);
    for (qint64 page = 1;; ++page) {
        if (page > kCoursePageLimit) {
            throw coursePagingFailure("历史分页超出范围");
        }
        auto reading = readCourse(api, store, path, coursePageQuery(base, page));
        CourseAnswer answer = co_await std::move(reading);
        // The same id readCourse looks up for this page, so a later walk without a connection can
        // find it.
        CoursePage read{.documentId = answer.fromService ? courseCacheDocumentId(path, coursePageQuery(base, page))
                                                         : QString(),
                        .document = Json::object(),
                        .keep = answer.fromService};
        read.document["data"] = std::move(answer.data);
        walk->pages.push_back(std::move(read));
        // Valid for this round only: the next push_back may move the pages in memory.
        const Json& data = walk->pages.back().document.at("data");
        if (!data.is_object()) {
            objectJson(data);  // the data-format failure of a page that is not an object
        }
        const auto contentAt = data.find("content");
        if (contentAt == data.end() || !contentAt->is_array() ||
            !std::all_of(contentAt->begin(), contentAt->end(), [](const Json& item) { return item.is_object(); })) {
            objectList(contentAt == data.end() ? Json() : *contentAt);  // the list-data failure
        }
        const Json& content = *contentAt;
        const std::optional<qint64> total = integerMember(data, "totalElements");
        // Once a page has given a total, each later page must repeat it; leaving it out also
        // counts as a change. If the first pages give none, the first total that appears becomes
        // the expected one.
        if (expectedTotal && total != expectedTotal) {
            throw coursePagingFailure("历史在分页期间发生变化，请刷新重试");
        }
        if (!expectedTotal && total) {
            expectedTotal = total;
        }
        // The service numbers pages from 0, so the answer to page 3 must say 2. A page without a
        // number is accepted.
        if (const std::optional<qint64> number = integerMember(data, "number"); number && *number != page - 1) {
            throw coursePagingFailure("历史在分页期间发生变化，请刷新重试");
        }
        for (const Json& item : content) {
            const auto id = item.find(idKey);
            if (id == item.end() || id->is_null()) {
                throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
            }
            // Text ids are kept as they are behind "s", which no other value's JSON starts with.
            if (!seen.insert(id->is_string() ? 's' + id->get_ref<const std::string&>() : id->dump()).second) {
                // An entry added while the walk runs can push an older one onto the next page,
                // where its id shows up again. The walk fails rather than list it twice.
                throw coursePagingFailure("历史分页含重复记录，请刷新重试");
            }
        }
        count += qint64(content.size());
        const auto last = data.find("last");
        // Only a true ends the walk here. With false or no value, "totalPages" decides and becomes
        // mandatory.
        if (last != data.end() && last->is_boolean() && last->get<bool>()) {
            break;
        }
        const auto pages = data.find("totalPages");
        if (pages == data.end() || !pages->is_number()) {
            throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
        }
        const double totalPages = pages->get<double>();
        // An empty list with "totalPages" 0 ends on page 1, since 1 >= 0, before the empty-page
        // test below can reject it.
        if (double(page) >= totalPages) {
            break;
        }
        // More pages are announced but this one brought nothing, so going on could only give a
        // list with gaps.
        if (content.empty()) {
            throw coursePagingFailure("历史分页不完整，请刷新重试");
        }
    }
    // Catches a list that ended early: with a total of 250, pages of 100, 100 and 50 pass, while
    // 100, 100 and 49 fail. Without any total there is nothing to compare.
    if (expectedTotal && *expectedTotal != count) {
        throw coursePagingFailure("历史分页不完整，请刷新重试");
    }
}

}  // namespace

// Tells a final no from an open outcome. No status, 408, 429 and any 5xx leave open whether the
// request took effect or may still succeed, so they give false, as does any other kind of
// exception. The pointer must hold an exception, since rethrowing a null one is undefined.
bool isDefiniteCourseRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserApiException& e) {
        const int status = e.statusCode().value_or(0);
        if (status < 400 || status > 499 || status == 408 || status == 429) {
            return false;
        }
        // A conflict code does not settle the request, so submit leaves its record unmarked and
        // the same body can be sent again.
        return !e.errorCode().value_or(QString()).contains(QLatin1String("REQUEST_CONFLICT"));
    } catch (...) {
        return false;
    }
}

// journal_ is built from store_, not from the moved-from parameter, so the class must declare
// store_ before journal_: members initialise in declaration order.
CoursesRepository::CoursesRepository(UserApi api, QString userId, std::shared_ptr<AccountDocumentStore> store)
    : api_(std::move(api)),
      userId_(std::move(userId)),
      store_(std::move(store)),
      journal_(store_, courseSubmissionPolicy()) {}

QCoro::Task<Json> CoursesRepository::get(QString path, Json query) const {
    // Copied before the first wait: everything used after it is a local or a parameter, held by
    // the coroutine itself rather than reached through the repository.
    const std::shared_ptr<AccountDocumentStore> store = store_;
    auto reading = readCourse(api_, store, path, query);
    CourseAnswer answer = co_await std::move(reading);
    if (answer.fromService) {
        try {
            auto keeping = store->put(kCourseCache, courseCacheDocumentId(path, query), Json{{"data", answer.data}});
            co_await std::move(keeping);
        } catch (const std::exception& e) {
            // The caller still gets the answer; only the copy for later reads is lost.
            qCWarning(lcFeatures) << "course cache not written:" << e.what();
        }
    }
    co_return std::move(answer.data);
}

QCoro::Task<Json> CoursesRepository::getList(QString path, Json query) const {
    auto reading = get(std::move(path), std::move(query));
    const Json data = co_await std::move(reading);
    co_return arrayOf(objectList(data));
}

QCoro::Task<std::vector<Course>> CoursesRepository::courses() const {
    auto reading = getList(QStringLiteral("/courses/catalog"), withHistory());
    const Json list = co_await std::move(reading);
    co_return courseEntities<Course>(list);
}

QCoro::Task<std::vector<CourseTerm>> CoursesRepository::currentTerms() const {
    auto reading = getList(QStringLiteral("/courses/current-terms"));
    const Json list = co_await std::move(reading);
    co_return courseEntities<CourseTerm>(list);
}

QCoro::Task<Json> CoursesRepository::checkins() const { return getList(QStringLiteral("/checkins")); }

QCoro::Task<Json> CoursesRepository::overview(qint64 courseId) const {
    auto reading = get(coursePath(courseId) + QStringLiteral("/overview"));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

QCoro::Task<std::vector<CourseStage>> CoursesRepository::stages(qint64 courseId) const {
    auto reading = getList(coursePath(courseId) + QStringLiteral("/stages/catalog"), withHistory());
    const Json list = co_await std::move(reading);
    co_return courseEntities<CourseStage>(list);
}

QCoro::Task<std::vector<CourseTerm>> CoursesRepository::terms(qint64 courseId, qint64 stageId) const {
    auto reading = getList(coursePath(courseId) + QStringLiteral("/stages/%1/terms").arg(stageId), withHistory());
    const Json list = co_await std::move(reading);
    co_return courseEntities<CourseTerm>(list);
}

// The ids in the answer are checked against the ones asked for, whether it came from the service
// or the cache, so one term's overview cannot appear under another. termAssignment relies on this
// check.
QCoro::Task<CourseTermOverview> CoursesRepository::termOverview(qint64 courseId, qint64 stageId, qint64 termId) const {
    auto reading = get(coursePath(courseId) + QStringLiteral("/stages/%1/terms/%2/overview").arg(stageId).arg(termId));
    const Json data = co_await std::move(reading);
    const Json overview = objectJson(data);
    const Json term = objectJson(overview.value("term", Json()));
    if (!sameId(term.value("courseId", Json()), courseId) || !sameId(term.value("stageId", Json()), stageId) ||
        !sameId(term.value("termId", Json()), termId)) {
        throw UserApiException(QStringLiteral("学期信息不一致，请刷新重试"));
    }
    co_return CourseTermOverview::fromJson(overview);
}

QCoro::Task<CourseCreditLogPage> CoursesRepository::creditLogPage(int page) const {
    const UserApi api = api_;
    auto reading = api.get(QStringLiteral("/credits/logs"),
                           {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("size"), QStringLiteral("20")}});
    const Json data = co_await std::move(reading);
    const Json answer = objectJson(data);
    // Only a JSON false promises more pages. A missing or odd value compares unequal to false and
    // ends the list, so a caller does not keep asking.
    CourseCreditLogPage read{.last = answer.value("last", Json()) != false};
    for (const Json& item : objectList(answer.value("content", Json()))) {
        read.items.push_back(CourseCreditLogEntry::fromJson(item));
    }
    co_return read;
}

QCoro::Task<CourseCredits> CoursesRepository::credits(qint64 courseId) const {
    auto reading = get(coursePath(courseId) + QStringLiteral("/credits/summary"));
    const Json data = co_await std::move(reading);
    co_return CourseCredits::fromJson(data);
}

QCoro::Task<CourseCreditAssignment> CoursesRepository::assignment(qint64 courseId, qint64 assignmentId) const {
    auto reading = get(coursePath(courseId) + QStringLiteral("/assignments/%1").arg(assignmentId));
    const Json data = co_await std::move(reading);
    co_return CourseCreditAssignment::fromJson(data);
}

QCoro::Task<CourseSubmission> CoursesRepository::submission(qint64 courseId, QString submissionId) const {
    auto reading = get(coursePath(courseId) + QStringLiteral("/submissions/") + apiPathSegment(submissionId));
    const Json data = co_await std::move(reading);
    co_return CourseSubmission::fromJson(data);
}

QCoro::Task<std::vector<CourseSubmission>> CoursesRepository::submissions(qint64 courseId, qint64 assignmentId) const {
    auto reading = allPages(coursePath(courseId) + QStringLiteral("/assignments/%1/submissions").arg(assignmentId),
                            QStringLiteral("submissionId"));
    const Json items = co_await std::move(reading);
    co_return courseEntities<CourseSubmission>(items);
}

// One item of another term, or of another assignment when one was asked for, fails the whole list
// instead of being filtered out.
QCoro::Task<std::vector<CourseSubmission>> CoursesRepository::termSubmissions(qint64 courseId, qint64 stageId, qint64 termId,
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
    co_return courseEntities<CourseSubmission>(items);
}

QCoro::Task<CourseTermAssignment> CoursesRepository::termAssignment(qint64 courseId, qint64 stageId, qint64 termId,
                                                    qint64 assignmentId) const {
    auto reading = termOverview(courseId, stageId, termId);
    // Must outlive the loop, because overview below is a reference into it.
    const CourseTermOverview read = co_await std::move(reading);
    const Json& overview = read.json();
    for (const Json& item : objectList(overview.value("assignments", Json()))) {
        if (!sameId(item.value("assignmentId", Json()), assignmentId)) {
            continue;
        }
        const std::vector<Json> contexts = objectList(item.value("termContexts", Json()));
        // The overview of one term must give the assignment exactly one term context, and both
        // that context and "currentTermId" must name this term. Two contexts, or 31 in one place
        // and 32 in the other, are refused, since a submission could otherwise be made against the
        // wrong term.
        if (contexts.size() != 1 || !sameId(contexts.front().value("termId", Json()), termId) ||
            !sameId(item.value("currentTermId", Json()), termId)) {
            throw UserApiException(QStringLiteral("作业期次信息不一致，请刷新重试"));
        }
        co_return CourseTermAssignment::fromJson(item);
    }
    throw UserApiException(QStringLiteral("本期没有可读取的这份作业"));
}

QCoro::Task<CourseComparison> CoursesRepository::comparison(qint64 courseId, QString left, QString right) const {
    const UserApi api = api_;
    auto reading = api.get(coursePath(courseId) + QStringLiteral("/submissions/compare"),
                           {{QStringLiteral("leftSubmissionId"), left}, {QStringLiteral("rightSubmissionId"), right}});
    const Json data = co_await std::move(reading);
    co_return CourseComparison::fromJson(data);
}

QCoro::Task<Json> CoursesRepository::allPages(QString path, QString idMember, Json query) const {
    const std::shared_ptr<AccountDocumentStore> store = store_;
    auto walk = std::make_shared<CourseWalk>();
    // settled turns a failure into a value, so the pages read before it can still be written to
    // the cache before it is thrown again below.
    auto walking = settled(walkCoursePages(api_, store, std::move(path), std::move(idMember), std::move(query), walk));
    const Settled<void> walked = co_await std::move(walking);
    auto keeping = keepCourseWalk(store, walk, !walked.error);
    co_await std::move(keeping);
    if (walked.error) {
        std::rethrow_exception(walked.error);
    }
    // Still to do when no page came from the service or the cache write failed before gathering.
    if (!walk->gathered) {
        gatherWalkItems(*walk);
    }
    co_return std::move(walk->items);
}

QCoro::Task<std::optional<Json>> CoursesRepository::pendingSubmission(QString key) const {
    return journal_.get(std::move(key));
}

QCoro::Task<std::optional<Json>> CoursesRepository::draft(QString key) const {
    return store_->get(kCourseAssignmentDrafts, key);
}

QCoro::Task<> CoursesRepository::saveDraft(QString key, Json draft) const {
    return store_->put(kCourseAssignmentDrafts, key, std::move(draft));
}

QCoro::Task<bool> CoursesRepository::discardPending(QString key, Json record) const {
    return journal_.removeIfUnchanged(std::move(key), std::move(record));
}

// Runs in a fixed order: compare with a standing record, journal the request, send it, then either
// settle the record by the kind of failure or swap it for the cached answer. The journal write has
// to finish before the send, or a crash in between would leave no trace of a request the service
// may have taken.
QCoro::Task<Json> CoursesRepository::submit(qint64 courseId, qint64 assignmentId, qint64 termId, Json body,
                                            Json formSchema) const {
    const UserApi api = api_;
    // Held until every batch is back: the batches' copies of the journal, let go on the database worker,
    // must never be the last owner of the documents, a UI-thread object.
    const std::shared_ptr<AccountDocumentStore> store = store_;
    const PendingOperationStore journal = journal_;
    // The body takes a round trip through text, so what is compared, journaled and sent is the
    // form it has when read back from JSON.
    const std::optional<Json> plain = json::parse(json::toQt(body.dump()));
    if (!plain || !plain->is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    body = *plain;
    const QString key = assignmentKey(courseId, assignmentId, termId);
    auto looking = journal.get(key);
    const std::optional<Json> pending = co_await std::move(looking);
    // The texts are compared, not the values: 1 and 1.0, or the same members in another order,
    // count as different bodies. A different one is refused because the first may already have
    // been accepted.
    if (pending && pending->value("body", Json()).dump() != body.dump()) {
        throw UserApiException(QStringLiteral("上一份提交结果尚未确认，请先恢复原请求"));
    }
    // Sends are counted so that only a first send's form rejection drops the record.
    const qint64 sends = pending ? pending->value("sends", qint64(0)) + 1 : 1;
    // A repeat keeps the form schema of the first send, whatever the caller passes now, and raises
    // the count: a record with sends 1 is written back with 2.
    Json record{{"body", body},
                {"formSchema", pending && pending->contains("formSchema") ? pending->at("formSchema") : formSchema},
                {"sends", sends}};
    const bool first = !pending;
    auto journaling = store->transaction([journal, key, record, first](AccountDocumentTransaction& documents) {
        journal.putIn(documents, key, record);
        // The first send stores the draft in the same transaction as the record, so both match
        // what was sent. A repeat leaves the draft alone.
        if (first) {
            documents.put(kCourseAssignmentDrafts, key,
                          Json{{"revision", record["body"].value("assignmentRevision", Json())},
                               {"answers", record["body"].value("answers", Json::object())},
                               {"formSchema", record["formSchema"]}});
        }
    });
    co_await std::move(journaling);

    // Kept for after the handler, because the journal updates below need co_await, which a catch
    // block does not allow.
    std::exception_ptr failure;
    Json created;
    try {
        auto sending = api.post(coursePath(courseId) + QStringLiteral("/assignments/%1/submissions").arg(assignmentId), body);
        const Json data = co_await std::move(sending);
        // Inside the try on purpose: an answer that is not an object is a failure too, and
        // isDefiniteCourseRefusal does not count it as a refusal.
        created = objectJson(data);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // On a second send the rejection proves nothing about the first, which may have gone
        // through, so the record stays and the refusal test below decides. The draft is not
        // touched, so the answers can be corrected.
        if (isDefinitiveTavixFormRejection(failure) && sends == 1) {
            auto dropping = journal.removeIfUnchanged(key, record);
            co_await std::move(dropping);
        } else if (isDefiniteCourseRefusal(failure)) {
            // Kept for the page's give-up, with the refusal's code so that it survives a restart.
            QString code;
            try {
                std::rethrow_exception(failure);
            } catch (const UserApiException& e) {
                // Without an error code the status stands in, for example "HTTP_403".
                code = e.errorCode().value_or(QStringLiteral("HTTP_%1").arg(e.statusCode().value_or(0)));
            } catch (...) {
            }
            Json refused = record;
            refused["refusedCode"] = json::toStd(code);
            auto marking = store->transaction([journal, key, record, refused](AccountDocumentTransaction& documents) {
                // The record is read again inside the transaction and marked only if it is still
                // the one this call wrote; a repeat that raised the count, or an answer that
                // removed it, is not overwritten.
                if (journal.getIn(documents, key) == record) {
                    journal.putIn(documents, key, refused);
                }
            });
            co_await std::move(marking);
        }
        // The caller sees the original failure in every case. After a lost connection or a 5xx the
        // record stands unmarked, ready for the same body to be sent again.
        std::rethrow_exception(failure);
    }
    const QString submissionId = created.value("submissionId", Json()).is_string()
                                     ? json::toQt(created.at("submissionId").get<std::string>())
                                     : json::toQt(created.value("submissionId", Json()).dump());
    // Has to match the path and empty query that submission() reads with, or the stored answer
    // would not be found there.
    const QString cacheId = courseCacheDocumentId(coursePath(courseId) + QStringLiteral("/submissions/") +
                                                      apiPathSegment(submissionId),
                                                  Json::object());
    // All three changes belong in one transaction: removing the record without storing the answer
    // would lose the result, and leaving it would invite another send of a submission already
    // made.
    auto confirming = store->transaction([journal, key, cacheId, created](AccountDocumentTransaction& documents) {
        documents.put(kCourseCache, cacheId, Json{{"data", created}});
        journal.removeIn(documents, key);
        documents.remove(kCourseAssignmentDrafts, key);
    });
    co_await std::move(confirming);
    co_return created;
}

}  // namespace verdane
