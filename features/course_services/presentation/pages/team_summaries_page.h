#pragma once
// The team summaries open or known to the user and the user's past
// submissions, for every course or for one course and term.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/course_services/domain/team_summary_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace verdane {

template <typename T>
class AppPagedList;

class TeamSummariesPage : public QWidget {
    Q_OBJECT
public:
    TeamSummariesPage(ProviderContainer& container, std::optional<qint64> courseId = std::nullopt,
                      std::optional<qint64> termId = std::nullopt, QWidget* parent = nullptr);

    AppPagedList<TeamSummarySubmission>* list() const { return list_; }

private:
    void setListParams(bool first);
    void renderAvailable();
    QWidget* availableCard(const TeamSummaryAvailable& entry);
    QWidget* historyItem(const TeamSummarySubmission& item);
    QCoro::Task<> refresh();

    ProviderContainer& container_;
    std::optional<qint64> courseId_;
    std::optional<qint64> termId_;
    QWidget* available_ = nullptr;
    AppPagedList<TeamSummarySubmission>* list_ = nullptr;
    ProviderSubscription availableWatch_;
    ProviderSubscription counterWatch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
