#pragma once
// Credits: without a course the overview of every course the user may open,
// with a course that course's credits by stage; and the credit ledger.
#include "core/di/provider.h"
#include "core/navigation/route_view_builder.h"
#include "core/platform/owned_tasks.h"
#include "features/courses/domain/course_entities.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace verdane {

class CoursePageColumn;
template <typename T>
class AppPagedList;

class CourseCreditsPage : public QWidget {
    Q_OBJECT
public:
    CourseCreditsPage(ProviderContainer& container, std::optional<qint64> courseId = std::nullopt,
                      QWidget* parent = nullptr);
    QCoro::Task<> refresh();

private:
    void render();
    // The error cards' retry: the refresh, not waited for.
    std::function<void()> retry();
    void renderOverview();
    void renderCourse();
    void watchAssignments(const std::vector<CourseAssignmentBest>& bests);
    QWidget* stageCard(const CourseCreditStage& stage, const std::vector<CourseAssignmentBest>& bests);
    QWidget* assignmentRow(const CourseAssignmentBest& best);

    ProviderContainer& container_;
    std::optional<qint64> courseId_;
    CoursePageColumn* page_ = nullptr;
    std::vector<ProviderSubscription> watches_;
    std::map<qint64, ProviderSubscription> assignmentWatches_;
    std::map<qint64, ProviderSubscription> creditWatches_;
    QSet<QString> expandedStages_;  // "credit-stage-" + course id + "-" + stage id
    OwnedTasks tasks_;
};

class CreditLedgerPage : public QWidget {
    Q_OBJECT
public:
    explicit CreditLedgerPage(ProviderContainer& container, QWidget* parent = nullptr);
    AppPagedList<CourseCreditLogEntry>* list() const { return list_; }

private:
    AppPagedList<CourseCreditLogEntry>* list_ = nullptr;
};

// Builds the credits page of `courseId`, for the views that open it.
RouteViewBuilder courseCreditsPageBuilder(ProviderContainer& container, qint64 courseId);

}  // namespace verdane
