#pragma once
// The editor of one team summary for one term: the answers kept in a device
// draft while the user types, saves and submissions sent through the
// course-service journal, recovery of an unconfirmed send, release of a
// refused one, and the rule that a draft written against another version of
// the submission or of the form is kept aside instead of being sent.
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "core/storage/serial_writes.h"
#include "core/utils/one_shot_timers.h"
#include "features/course_services/domain/team_summary_draft.h"
#include "features/course_services/domain/team_summary_entities.h"
#include "features/tavix/domain/entities/tavix_form_schema.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class CourseServiceRepository;

struct TeamSummaryState {
    std::optional<TeamSummarySubmission> submission;
    std::optional<TeamSummaryAvailable> available;
    std::optional<TeamSummaryDefinition> definition;
    std::optional<TeamSummaryPending> pending;
    std::optional<TeamSummaryDraft> previousDraft;
    std::optional<TeamSummaryDraft> conflictingDraft;
    TavixAnswers answers = TavixAnswers::object();
    std::optional<QString> draftKey;
    std::exception_ptr error;
    bool loading = true;
    bool busy = false;
    bool dirty = false;
    // Renewed whenever the answers are replaced from outside the form.
    int formGeneration = 0;
};

class TeamSummaryController : public StateNotifier<TeamSummaryState> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds draftDelay{300};

    // `entry`: the available entry the page was opened with; `submissionId`: the user's submission.
    TeamSummaryController(std::shared_ptr<CourseServiceRepository> repository, std::optional<TeamSummaryAvailable> entry,
                          std::optional<QString> submissionId, std::shared_ptr<OneShotTimers> timers,
                          std::function<void()> refreshSummaries);
    ~TeamSummaryController() override;

    bool submitted() const;
    bool editable() const;
    // The answers pass the complete validation of the form.
    bool valid() const;
    bool canReconcile() const;

    QCoro::Task<> load(bool keepDraft = false);
    void changed(TavixAnswers answers);
    QCoro::Task<> persist();
    // `answers`: what the form validated (incomplete allowed for a draft).
    QCoro::Task<> save(bool submit, TavixAnswers answers);
    QCoro::Task<> recover();
    QCoro::Task<> reconcile();
    QCoro::Task<> reviewLatest();
    bool canPop() const;
    QCoro::Task<bool> leave();
    void dispose() override;

private:
    QCoro::Task<> fallBackToDraft();
    void showError(std::exception_ptr error);
    QCoro::Task<> persistShowingFailure();

    std::shared_ptr<CourseServiceRepository> repository_;
    std::optional<TeamSummaryAvailable> entry_;
    std::optional<QString> submissionId_;
    std::shared_ptr<OneShotTimers> timers_;
    std::function<void()> refreshSummaries_;
    std::unique_ptr<PendingTimer> draftTimer_;
    SerialWrites drafts_;
    OwnedTasks tasks_;
};

}  // namespace verdane
