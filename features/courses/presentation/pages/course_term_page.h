#pragma once
// One term of a course: its scores, dates, check-ins, assignments, the way to
// its submission history, its team summaries, the practice summary of an
// ended term and the course's agents. Its term is the given term overlaid with
// the last known overview's "term".
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/courses/domain/course_entities.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace verdane {

class CourseTermPage : public QWidget {
    Q_OBJECT
public:
    CourseTermPage(ProviderContainer& container, Course course, CourseTerm term, std::function<qint64()> now = {},
                   QWidget* parent = nullptr);

    // The given term overlaid with the last known overview's term.
    CourseTerm pageTerm() const;
    QString title() const;

private:
    void render();

    ProviderContainer& container_;
    Course course_;
    CourseTerm term_;
    qint64 courseId_;
    qint64 stageId_;
    qint64 termId_;
    std::function<qint64()> now_;
    QLabel* title_ = nullptr;
    QWidget* assignments_ = nullptr;
    QWidget* endedSummary_ = nullptr;
    ProviderSubscription watch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
