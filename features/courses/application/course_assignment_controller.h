#pragma once
// The state of one assignment's working page in one term: the assignment, the
// device draft, an unconfirmed (journaled) submission, the history, and the
// submit with its outcome. The page asks for confirmation before a new
// attempt; everything else runs here.
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "core/platform/owned_tasks.h"
#include "features/courses/domain/course_entities.h"

#include <QCoroTask>
#include <QString>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>

namespace verdane {

class CoursesRepository;

struct CourseAssignmentState {
    qint64 term = 0;
    std::optional<CourseTermAssignment> assignment;
    std::optional<Json> pending;  // the journaled request body
    std::optional<Json> pendingSchema;
    bool revisionConfirmed = true;
    std::vector<CourseSubmission> submissions;
    Json answers = Json::object();
    bool submitting = false;
    bool loading = true;
    bool allTerms = false;
    bool historyLoading = false;
    std::exception_ptr error;
    // A failure the page words itself (the answers cannot be sent as they are); shown like `error`.
    std::optional<QString> errorMessage;
    std::optional<QString> rejectedCode;
    int formGeneration = 0;  // a new one after every load: the form is rebuilt from the answers
};

// The four refusals after which the page offers to give the request up.
bool isCourseAssignmentRejection(const QString& code);

class CourseAssignmentController : public StateNotifier<CourseAssignmentState> {
    Q_OBJECT
public:
    CourseAssignmentController(std::shared_ptr<CoursesRepository> repository, qint64 courseId, qint64 stageId,
                               qint64 assignmentId, qint64 termId);
    ~CourseAssignmentController() override;

    const std::shared_ptr<CoursesRepository>& repository() const { return repository_; }
    QString key() const;

    QCoro::Task<> load();
    // Every change of the form: the answers, saved as the draft 350 ms later.
    void changed(Json answers);
    QCoro::Task<> saveDraft();
    void confirmRevision();
    // The banner's failure: a text the page words, or none once the page shows
    // the failure on its field instead.
    void reportMessage(const QString& message);
    void clearError();
    // Sends a new attempt with `answers` (validated by the page), or resends the
    // journaled one. The created submission's id on success; a failure stays in
    // the state (`error`) and is passed on for the page to place.
    QCoro::Task<std::optional<QString>> submit(Json answers);
    // Drops a refused journaled request, keeps its answers as the draft and reloads.
    QCoro::Task<> giveUp();
    QCoro::Task<> toggleHistory(bool allTerms);
    // Keeps the draft under the current term, then shows the chosen one. Refused
    // while a request is pending or a submit runs.
    QCoro::Task<> chooseTerm(qint64 termId);
    QCoro::Task<> refresh();

private:
    QCoro::Task<std::vector<CourseSubmission>> readHistory(bool allTerms);

    std::shared_ptr<CoursesRepository> repository_;
    qint64 courseId_;
    qint64 stageId_;
    qint64 assignmentId_;
    QTimer saveTimer_;
    OwnedTasks tasks_;
};

}  // namespace verdane
