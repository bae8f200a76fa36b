#pragma once
// A report about one AI answer (opened with its invocation or conversation
// id), or one filed case (opened with its case id). The check-in record, the
// submission page, the agent conversations and the notifications open it.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/course_services/application/ai_feedback_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace verdane {

class CourseServiceErrorSlot;

class AiFeedbackPage : public QWidget {
    Q_OBJECT
public:
    AiFeedbackPage(ProviderContainer& container, AiFeedbackSubject subject, QWidget* parent = nullptr);
    ~AiFeedbackPage() override;

    static AiFeedbackPage* forInvocation(ProviderContainer& container, QString invocationId);
    static AiFeedbackPage* forConversation(ProviderContainer& container, QString conversationId);
    static AiFeedbackPage* forCase(ProviderContainer& container, QString caseId);

    AiFeedbackController* controller() const { return controller_.get(); }
    // Asked before the page closes: false keeps it open while the draft is written.
    bool requestLeave();

private:
    void sync();
    QCoro::Task<> leaveAfterWrite();

    std::unique_ptr<AiFeedbackController> controller_;
    CourseServiceErrorSlot* error_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* caseView_ = nullptr;
    QLabel* caseStatus_ = nullptr;
    QLabel* caseComplaint_ = nullptr;
    QLabel* caseReview_ = nullptr;
    QWidget* compensation_ = nullptr;
    QLabel* compensationText_ = nullptr;
    QWidget* form_ = nullptr;
    QWidget* localNotice_ = nullptr;
    QWidget* targetNotice_ = nullptr;
    QLabel* handledBy_ = nullptr;
    QLabel* courseName_ = nullptr;
    QPlainTextEdit* complaint_ = nullptr;
    QCheckBox* consent_ = nullptr;
    QWidget* pending_ = nullptr;
    QPushButton* recover_ = nullptr;
    QPushButton* reconcile_ = nullptr;
    QPushButton* submit_ = nullptr;
    QPushButton* formRetry_ = nullptr;
    QPushButton* retry_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
