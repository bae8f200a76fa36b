#pragma once
// The sections the course, stage and term pages share: the scores card and
// the check-ins of the page's scope.
#include "core/di/provider.h"
#include "core/navigation/route_view_builder.h"
#include "core/platform/owned_tasks.h"
#include "features/courses/domain/course_entities.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace verdane {

// Course credits and the course's (or term's) service points. A tile whose
// latest read failed offers to read again instead of opening its page; the
// credits tile opens the page its page hands down as `creditsPage`.
class CourseBalancesCard : public QWidget {
    Q_OBJECT
public:
    CourseBalancesCard(ProviderContainer& container, qint64 courseId, RouteViewBuilder creditsPage,
                       std::optional<qint64> termId = std::nullopt, QWidget* parent = nullptr);

private:
    void render();

    ProviderContainer& container_;
    qint64 courseId_;
    RouteViewBuilder creditsPage_;
    std::optional<qint64> termId_;
    QVBoxLayout* box_ = nullptr;
    std::vector<ProviderSubscription> watches_;
    OwnedTasks tasks_;
};

// The check-in definitions that pass the page's filter, one tile each.
class CourseCheckinsSection : public QWidget {
    Q_OBJECT
public:
    using Filter = std::function<bool(const CourseCheckin& checkin)>;
    CourseCheckinsSection(ProviderContainer& container, Filter filter, QWidget* parent = nullptr);

private:
    void render();

    ProviderContainer& container_;
    Filter filter_;
    QVBoxLayout* box_ = nullptr;
    ProviderSubscription watch_;
};

// Empties a layout of its views.
void clearCourseLayout(QVBoxLayout* layout);

}  // namespace verdane
