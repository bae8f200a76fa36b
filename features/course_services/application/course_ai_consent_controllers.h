#pragma once
// The state of the course AI consent pages: the account's list of consents,
// and one consent with its quote, its journal record and the poll that
// follows a queued or running task while the page is in the foreground.
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "core/utils/one_shot_timers.h"
#include "features/course_services/domain/course_ai_consent.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class CourseAiConsentRepository;

struct CourseAiConsentsState {
    std::vector<CourseAiConsent> consents;
    int page = 1;
    bool last = true;
    bool busy = false;
    std::exception_ptr failure;
};

class CourseAiConsentsController : public StateNotifier<CourseAiConsentsState> {
    Q_OBJECT
public:
    explicit CourseAiConsentsController(std::shared_ptr<CourseAiConsentRepository> repository);
    QCoro::Task<> load(bool more);

private:
    std::shared_ptr<CourseAiConsentRepository> repository_;
};

struct CourseAiConsentState {
    std::optional<CourseAiConsent> consent;
    std::optional<CourseAiQuote> quote;
    std::optional<Json> record;
    std::exception_ptr failure;
    bool busy = false;
};

class CourseAiConsentController : public StateNotifier<CourseAiConsentState> {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds pollInterval{8};
    // Asks the user; true to go on. The page shows its dialogs through these.
    using Ask = std::function<QCoro::Task<bool>()>;

    CourseAiConsentController(std::shared_ptr<CourseAiConsentRepository> repository, QString consentId,
                              std::shared_ptr<OneShotTimers> timers, std::function<qint64()> nowMs,
                              std::function<bool()> foreground);
    ~CourseAiConsentController() override;

    const QString& consentId() const { return consentId_; }
    bool polling() const { return poll_ && poll_->active(); }

    QCoro::Task<> load();
    QCoro::Task<> getQuote();
    QCoro::Task<> confirm(Ask accept);
    QCoro::Task<> decline(Ask confirmDecline);
    QCoro::Task<> recover();
    // The application went to the background or came back.
    void lifecycleChanged(bool foreground);
    void dispose() override;

private:
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    QCoro::Task<> loadStep();
    QCoro::Task<> quoteStep();
    QCoro::Task<> confirmStep(Ask accept);
    QCoro::Task<> declineStep(Ask confirmDecline);
    QCoro::Task<> recoverStep();

    std::shared_ptr<CourseAiConsentRepository> repository_;
    QString consentId_;
    std::shared_ptr<OneShotTimers> timers_;
    std::function<qint64()> nowMs_;
    std::function<bool()> foreground_;
    std::unique_ptr<PendingTimer> poll_;
    OwnedTasks tasks_;
};

}  // namespace verdane
