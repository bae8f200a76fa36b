/*
 * Reads service points, course summaries, team summaries and AI feedback from the service, keeps
 * drafts and favorites in the account's document store, and sends summaries and feedback through a
 * journal. Reads check the shape of the answer and hand the JSON on. A send goes through begin(),
 * which stores a record under a key and passes it to attempt(); recover() passes a stored record
 * to attempt() again, and releaseRejected() drops one that may be given up. These three hold the
 * journal's lock for the key, which attempt() expects of its caller.
 */
#include "features/course_services/infrastructure/course_service_repository.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/network/api/api_path_segment.h"
#include "features/course_services/infrastructure/course_summary_image_store.h"
#include "features/course_services/domain/course_service_journal.h"

namespace verdane {
namespace {

// A page envelope: {content: list of objects, last}, passed on whole.
Json courseServicePage(const Json& data) {
    Json page = objectJson(data);
    // Called for its check alone: the list it returns is dropped, and a malformed "content" fails
    // here instead of in the page that shows it.
    objectList(page.contains("content") ? page["content"] : Json());
    return page;
}

}  // namespace

CourseServiceRepository::CourseServiceRepository(UserApi api, std::shared_ptr<AccountDocumentStore> documents)
    : api_(std::move(api)), documents_(documents), journal_(std::move(documents), courseServiceJournal::collection) {}

QCoro::Task<Json> CourseServiceRepository::points() const {
    // A copy held by the coroutine itself, because the repository may be gone by the time the
    // answer arrives.
    const UserApi api = api_;
    auto reading = api.get(QStringLiteral("/service-points"));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

QCoro::Task<Json> CourseServiceRepository::courseSummary(QString summaryId) const {
    const UserApi api = api_;
    auto reading = api.get(QStringLiteral("/course-summaries/") + apiPathSegment(summaryId));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

std::shared_ptr<CourseSummaryImageStore> CourseServiceRepository::summaryImages(QString baseUrl, QString root) const {
    return std::make_shared<CourseSummaryImageStore>(api_, std::move(baseUrl), std::move(root));
}

QCoro::Task<std::optional<Json>> CourseServiceRepository::draft(QString collection, QString key) const {
    // The shared pointer keeps the store alive until the read has finished, even if the repository
    // is destroyed meanwhile.
    const std::shared_ptr<AccountDocumentStore> documents = documents_;
    auto reading = documents->get(collection, key);
    co_return co_await std::move(reading);
}

QCoro::Task<bool> CourseServiceRepository::dropDraft(QString collection, QString key, Json draft) const {
    const std::shared_ptr<AccountDocumentStore> documents = documents_;
    auto removing = documents->deleteIfUnchanged(collection, key, std::move(draft));
    co_return co_await std::move(removing);
}

QCoro::Task<std::vector<Json>> CourseServiceRepository::favorites(QString collection) const {
    const std::shared_ptr<AccountDocumentStore> documents = documents_;
    auto listing = documents->list(collection);
    co_return co_await std::move(listing);
}

QCoro::Task<> CourseServiceRepository::setFavorite(QString collection, QString summaryId, bool favorite) const {
    const std::shared_ptr<AccountDocumentStore> documents = documents_;
    if (favorite) {
        // The id is written into the object as well as used as the key, since favorites() hands
        // back the stored objects.
        auto storing = documents->put(collection, summaryId, Json{{"summaryId", json::toStd(summaryId)}});
        co_await std::move(storing);
    } else {
        auto removing = documents->remove(collection, summaryId);
        co_await std::move(removing);
    }
}

QCoro::Task<Json> CourseServiceRepository::page(QString path, int number) const {
    const UserApi api = api_;
    auto reading = api.get(path, {{QStringLiteral("page"), QString::number(number)},
                                  {QStringLiteral("size"), QString::number(pageSize)}});
    const Json data = co_await std::move(reading);
    co_return courseServicePage(data);
}

QCoro::Task<Json> CourseServiceRepository::ledger(int number) const {
    // No coroutine of its own: page() takes the path and number by value, so its task holds all it
    // needs after this call returns.
    return page(QStringLiteral("/service-points/entries"), number);
}

QCoro::Task<std::vector<Json>> CourseServiceRepository::available() const {
    const UserApi api = api_;
    auto reading = api.get(QStringLiteral("/team-summaries"));
    const Json data = co_await std::move(reading);
    co_return objectList(data);
}

QCoro::Task<Json> CourseServiceRepository::submissions(int number) const {
    return page(QStringLiteral("/team-summaries/submissions"), number);
}

QCoro::Task<Json> CourseServiceRepository::submission(QString submissionId) const {
    const UserApi api = api_;
    auto reading = api.get(QStringLiteral("/team-summaries/submissions/") + apiPathSegment(submissionId));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

QCoro::Task<Json> CourseServiceRepository::target(std::optional<QString> conversationId,
                                                  std::optional<QString> invocationId) const {
    const UserApi api = api_;
    // Only the ids that are given enter the query; an absent one is left out rather than sent
    // empty.
    QueryParameters query;
    if (invocationId) {
        query.append({QStringLiteral("invocationId"), *invocationId});
    }
    if (conversationId) {
        query.append({QStringLiteral("conversationId"), *conversationId});
    }
    auto reading = api.get(QStringLiteral("/ai-feedback/target"), query);
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

QCoro::Task<Json> CourseServiceRepository::feedbacks(int number) const {
    return page(QStringLiteral("/ai-feedback"), number);
}

QCoro::Task<Json> CourseServiceRepository::feedback(QString caseId) const {
    const UserApi api = api_;
    auto reading = api.get(QStringLiteral("/ai-feedback/") + apiPathSegment(caseId));
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

QCoro::Task<Json> CourseServiceRepository::sendSummary(qint64 summaryId, qint64 termId, Json body) const {
    Json stored = Json::object();
    stored["summaryId"] = summaryId;
    stored["termId"] = termId;
    // The ids from the arguments win over those in the body. With summaryId 4 and a body that says
    // 9, the record holds 4, so it agrees with the key built from the same arguments.
    for (auto& [name, value] : body.items()) {
        if (name != "summaryId" && name != "termId") {
            stored[name] = value;
        }
    }
    return begin(teamSummaryKey(summaryId, termId), courseServiceJournal::summaryKind, std::move(stored));
}

// The caller chooses the key, and needs it again for pending(), recover() or releaseRejected().
QCoro::Task<Json> CourseServiceRepository::sendFeedback(QString key, Json body) const {
    return begin(std::move(key), courseServiceJournal::feedbackKind, std::move(body));
}

QCoro::Task<Json> CourseServiceRepository::begin(QString key, QString kind, Json body) const {
    const CourseServiceRepository self = *this;
    // Held until the send has ended, so a second send, a recovery or a release under the same key
    // cannot work on the record meanwhile.
    const PendingOperationStore::Release release = journal_.acquire(key);
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        // The record is stored before the request leaves, so a send cut off halfway can be found
        // again under its key.
        auto beginning = self.journal_.begin(key, kind, std::move(body));
        Json record = co_await std::move(beginning);
        auto sending = self.attempt(std::move(record));
        answer.emplace(co_await std::move(sending));
    } catch (...) {
        // Kept aside so that the one release() below serves both outcomes before the exception
        // reaches the caller.
        failure = std::current_exception();
    }
    release();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*answer);
}

QCoro::Task<Json> CourseServiceRepository::recover(QString key) const {
    const CourseServiceRepository self = *this;
    const PendingOperationStore::Release release = journal_.acquire(key);
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        auto reading = self.journal_.get(key);
        std::optional<Json> record = co_await std::move(reading);
        // Without a record there is no request to repeat, so this is an error, whereas
        // releaseRejected() accepts a missing record as nothing to do.
        if (!record) {
            throw UserApiException(QStringLiteral("本机原请求不存在"));
        }
        auto sending = self.attempt(std::move(*record));
        answer.emplace(co_await std::move(sending));
    } catch (...) {
        failure = std::current_exception();
    }
    release();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*answer);
}

QCoro::Task<> CourseServiceRepository::releaseRejected(QString key) const {
    const CourseServiceRepository self = *this;
    const PendingOperationStore::Release release = journal_.acquire(key);
    std::exception_ptr failure;
    try {
        auto reading = self.journal_.get(key);
        const std::optional<Json> record = co_await std::move(reading);
        if (record) {
            // Dropping a record whose send may have taken effect would lose the means to settle
            // it, so it must be recovered first.
            if (!courseServiceReleasable(*record)) {
                throw UserApiException(QStringLiteral("请先恢复上次操作结果"));
            }
            auto removing = self.journal_.complete(key, *record);
            co_await std::move(removing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    release();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Reads without taking the lock, so the record may belong to a send that is still under way.
QCoro::Task<std::optional<Json>> CourseServiceRepository::pending(QString key) const {
    return journal_.get(std::move(key));
}

// One send of a record, the lock held by the caller.
QCoro::Task<Json> CourseServiceRepository::attempt(Json record) const {
    const CourseServiceRepository self = *this;
    // Comes first because the lines below read the key, path and body from a record that may have
    // been stored long ago.
    checkCourseServiceRecord(record);
    const QString key = json::toQt(record["key"].get<std::string>());
    // The attempt is counted before the post, so one that is interrupted still shows in the
    // record. From here on the returned record is used, since the old one has been moved away.
    auto counting = self.journal_.attempted(key, std::move(record));
    const Json attempted = co_await std::move(counting);
    std::optional<Json> answer;
    std::optional<UserApiException> refusal;
    try {
        auto posting = self.api_.post(courseServiceRequestPath(attempted), courseServiceRequestBody(attempted));
        answer.emplace(co_await std::move(posting));
    } catch (const UserApiException& error) {
        // Copied out because the journal write below has to co_await, which a catch block does not
        // allow. Other exceptions leave at once, with the record still in the journal.
        refusal.emplace(error);
    }
    if (refusal) {
        const bool definite = courseServiceDefiniteRefusal(refusal->errorCode(), refusal->statusCode());
        // The failure rules may give a changed record to store; when they give none, the journal
        // entry stays as attempted() left it. The refusal is thrown on in both cases.
        if (const std::optional<Json> refused =
                courseServiceRecordAfterFailure(attempted, definite, refusal->errorCode())) {
            auto storing = self.journal_.put(key, *refused);
            co_await std::move(storing);
        }
        throw *refusal;
    }
    // The post succeeded, yet an answer that is no object proves nothing, so the record is kept.
    if (!answer->is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    // The answer is compared with the request and the signed-in user before it counts as a
    // receipt. On a mismatch the record stays, and recover() can ask again.
    if (!courseServiceAnswerMatches(attempted, *answer, self.api_.userId())) {
        throw FormatException(QStringLiteral("响应与原请求不一致，请查询原请求结果"));
    }
    // Removed only after both checks have passed; doing it earlier would leave an unclear answer
    // with nothing to recover from.
    auto completing = self.journal_.complete(key, attempted);
    co_await std::move(completing);
    co_return std::move(*answer);
}

}  // namespace verdane
