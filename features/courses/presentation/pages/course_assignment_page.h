#pragma once
// One assignment of a course in one term: its requirements, the term's window
// and allowance, the answer form with its device draft, the journaled submit
// and the term's (or every term's) submission history.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <memory>

class QVBoxLayout;

namespace verdane {

class CourseAssignmentController;
class CourseAssignmentTerm;
class CourseTermAssignment;
class CoursePageColumn;
class TavixDynamicForm;
struct TavixAnswerValidation;

class CourseAssignmentPage : public QWidget {
    Q_OBJECT
public:
    CourseAssignmentPage(ProviderContainer& container, qint64 courseId, qint64 stageId, qint64 assignmentId,
                         qint64 termId, QWidget* parent = nullptr);
    ~CourseAssignmentPage() override;

    CourseAssignmentController* controller() const { return controller_.get(); }
    QCoro::Task<> submit();
    // Asks for two of the shown submissions and opens their comparison.
    QCoro::Task<> compare();

private:
    void render();
    void addAnswerBlock(QVBoxLayout* column);
    void addHistory(QVBoxLayout* column);
    QWidget* termField(const CourseTermAssignment& assignment);
    void addResubmissions(QVBoxLayout* column, const CourseAssignmentTerm& context);
    QCoro::Task<bool> confirmNewAttempt();
    // A failure that names a field of the form shows on it; any other becomes the banner and the snack bar.
    void reportError(const std::exception_ptr& error);
    void reportInvalidAnswers(const TavixAnswerValidation& validation);
    void reviewFields(const TavixAnswerValidation& validation);
    bool sendAllowed() const;
    // What still blocks a new attempt, drawn again as the answers change.
    QWidget* readinessBanner();

    ProviderContainer& container_;
    qint64 courseId_;
    std::shared_ptr<CourseAssignmentController> controller_;
    QString accountUserId_;
    CoursePageColumn* page_ = nullptr;
    QWidget* readiness_ = nullptr;
    TavixDynamicForm* form_ = nullptr;
    QString shownSignature_;
    ProviderSubscription userWatch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
