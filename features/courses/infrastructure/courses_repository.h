#pragma once
// The course programme's catalogue, terms, credits and assignment submissions
// for one account at one server. Every direct read keeps its last good answer
// in the account's "course_cache" and serves it when no answer arrives; long
// lists are read page by page with strict consistency checks; a submission is
// journaled before it is sent and resent unchanged until the service answers.
#include "core/json/json.h"
#include "core/network/api/pending_operation_store.h"
#include "core/network/api/user_api.h"
#include "features/courses/infrastructure/course_submission_journal.h"
#include "features/courses/domain/course_entities.h"
#include "features/courses/domain/course_paged_lists.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class AccountDocumentStore;

inline const QString kCourseCache = QStringLiteral("course_cache");
inline const QString kCourseAssignmentDrafts = QStringLiteral("course_assignment_drafts");

class CoursesRepository : public CoursePagedLists {
public:
    // `store` is owned by [API base, user]; `userId` is the account it acts for.
    CoursesRepository(UserApi api, QString userId, std::shared_ptr<AccountDocumentStore> store);

    const QString& userId() const { return userId_; }

    QCoro::Task<std::vector<Course>> courses() const;
    // The terms running for the user, each naming its course and stage.
    QCoro::Task<std::vector<CourseTerm>> currentTerms() const;
    QCoro::Task<std::vector<CourseStage>> stages(qint64 courseId) const;
    QCoro::Task<std::vector<CourseTerm>> terms(qint64 courseId, qint64 stageId) const;
    // Fails when the answer's term is not the one asked for.
    QCoro::Task<CourseTermOverview> termOverview(qint64 courseId, qint64 stageId, qint64 termId) const;
    // The other lists are JSON arrays of objects, the other single reads JSON objects.
    QCoro::Task<Json> checkins() const;
    QCoro::Task<Json> overview(qint64 courseId) const;
    QCoro::Task<CourseCredits> credits(qint64 courseId) const;
    // The assignment as the course's credit rows name it.
    QCoro::Task<CourseCreditAssignment> assignment(qint64 courseId, qint64 assignmentId) const;
    QCoro::Task<CourseSubmission> submission(qint64 courseId, QString submissionId) const;
    QCoro::Task<std::vector<CourseSubmission>> submissions(qint64 courseId, qint64 assignmentId) const;
    QCoro::Task<std::vector<CourseSubmission>> termSubmissions(qint64 courseId, qint64 stageId, qint64 termId,
                                      std::optional<qint64> assignmentId = std::nullopt) const;
    QCoro::Task<CourseTermAssignment> termAssignment(qint64 courseId, qint64 stageId, qint64 termId, qint64 assignmentId) const;
    QCoro::Task<CourseComparison> comparison(qint64 courseId, QString left, QString right) const;
    // One page (from 1) of the credit ledger, read afresh; the page is the
    // last unless the service's "last" is exactly false.
    QCoro::Task<CourseCreditLogPage> creditLogPage(int page) const;

    // Every item of a paged list, pages of 100 checked one after another while
    // the next few are read; every page read is kept in the course cache.
    QCoro::Task<Json> allPages(QString path, QString idMember, Json query = Json::object()) const override;

    // Sends one submission through the journal and gives the created submission.
    QCoro::Task<Json> submit(qint64 courseId, qint64 assignmentId, qint64 termId, Json body, Json formSchema) const;

    // The journal's record and the device draft of an assignment key.
    QCoro::Task<std::optional<Json>> pendingSubmission(QString key) const;
    QCoro::Task<std::optional<Json>> draft(QString key) const;
    QCoro::Task<> saveDraft(QString key, Json draft) const;
    // Drops the record only when it is still `record`.
    QCoro::Task<bool> discardPending(QString key, Json record) const;

private:
    // The direct read: a good answer is kept in the course cache, and the cached copy serves when no answer arrives.
    QCoro::Task<Json> get(QString path, Json query = Json::object()) const;
    QCoro::Task<Json> getList(QString path, Json query = Json::object()) const;

    UserApi api_;
    QString userId_;
    std::shared_ptr<AccountDocumentStore> store_;
    // The submissions journal, on the store above.
    PendingOperationStore journal_;
};

// A refusal that resending cannot change: a 4xx other than 408 and 429 whose
// code is not a request conflict. Such a pending submission offers its give-up.
bool isDefiniteCourseRefusal(const std::exception_ptr& error);

}  // namespace verdane
