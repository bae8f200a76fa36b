#pragma once
// A report about one AI answer, or an existing case: the complaint kept as a
// device draft while the user types, sent through the course-service
// journal, and recovered or released when its outcome is unknown or refused.
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "core/platform/owned_tasks.h"
#include "core/storage/serial_writes.h"
#include "core/utils/one_shot_timers.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace verdane {

class CourseServiceRepository;

// What a page is opened for: exactly one of the three.
struct AiFeedbackSubject {
    std::optional<QString> caseId;
    std::optional<QString> invocationId;
    std::optional<QString> conversationId;
};

struct AiFeedbackState {
    bool loading = true;
    QString complaint;
    std::optional<Json> target;
    std::optional<Json> feedbackCase;
    std::optional<Json> pending;
    bool consent = false;
    bool loadRunning = false;
    bool sending = false;
    bool draftRead = false;
    bool leaving = false;
    std::exception_ptr error;
};

class AiFeedbackController : public StateNotifier<AiFeedbackState> {
    Q_OBJECT
public:
    // The longest complaint, in code points.
    static constexpr int maxComplaint = 5000;
    static constexpr std::chrono::milliseconds draftDelay{300};

    AiFeedbackController(std::shared_ptr<CourseServiceRepository> repository, AiFeedbackSubject subject,
                         std::shared_ptr<OneShotTimers> timers);
    ~AiFeedbackController() override;

    const AiFeedbackSubject& subject() const { return subject_; }
    // The draft and journal key of a new report.
    QString key() const;

    QCoro::Task<> load();
    void setComplaint(QString complaint);
    void setConsent(bool consent);
    bool canSubmit() const;
    // The pending record may be released: each of its attempts was refused.
    bool canReconcile() const;
    QCoro::Task<> send(bool recover);
    QCoro::Task<> reconcile();
    // Whether a back step may close the page now.
    bool canPop() const;
    // Writes the draft before the page goes; true when it may close.
    QCoro::Task<bool> leave();
    QCoro::Task<> persist();
    void dispose() override;

private:
    bool newReport() const;
    void showError(std::exception_ptr error);
    QCoro::Task<> persistShowingFailure();

    std::shared_ptr<CourseServiceRepository> repository_;
    AiFeedbackSubject subject_;
    std::shared_ptr<OneShotTimers> timers_;
    std::unique_ptr<PendingTimer> draftTimer_;
    SerialWrites drafts_;
    OwnedTasks tasks_;
};

}  // namespace verdane
