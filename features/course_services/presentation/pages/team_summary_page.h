#pragma once
// The editor and viewer of one team summary for one term, opened with the
// available entry, a submission id, or both.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/course_services/application/team_summary_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace verdane {

class AppRefreshAppBar;
class CourseServiceErrorSlot;
class TavixDynamicForm;

class TeamSummaryPage : public QWidget {
    Q_OBJECT
public:
    TeamSummaryPage(ProviderContainer& container, std::optional<TeamSummaryAvailable> entry,
                    std::optional<QString> submissionId, QWidget* parent = nullptr);
    ~TeamSummaryPage() override;

    TeamSummaryController* controller() const { return controller_.get(); }
    TavixDynamicForm* form() const { return form_; }
    // Asked before the page closes: false keeps it open while the draft is written.
    bool requestLeave();

private:
    void sync();
    void rebuildBody();
    void save(bool submit);
    QCoro::Task<> leaveAfterWrite();

    std::unique_ptr<TeamSummaryController> controller_;
    AppRefreshAppBar* bar_ = nullptr;
    CourseServiceErrorSlot* error_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    TavixDynamicForm* form_ = nullptr;
    int shownGeneration_ = -1;
    // The state the body was last built from.
    std::optional<TeamSummaryState> shown_;
    QPushButton* save_ = nullptr;
    QPushButton* submit_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
