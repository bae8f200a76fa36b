#pragma once
// The practice section: credits and service points, the way to the public
// check-ins, the terms running now and the course catalogue. Deeper course
// pages open from here as practice pages. The page is one list: its rows are
// entries of a list model, and only rows whose entry changed are made again.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/courses/domain/course_entities.h"
#include "features/courses/presentation/widgets/course_record_list.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <vector>

namespace verdane {

// What the home shows: the two balances as text, the running terms and the catalogue.
struct PracticeCoursesRead {
    QString credits;
    QString points;
    AsyncValue<std::vector<CourseTerm>> terms = AsyncValue<std::vector<CourseTerm>>::loading();
    AsyncValue<std::vector<Course>> courses = AsyncValue<std::vector<Course>>::loading();
    qint64 now = 0;
};

// The home's rows top to bottom: "balances" (the credits as its text, the
// points as its detail), "checkins", a heading, the terms
// running at `now` ("term:course:stage:term"; else "no-current-term", a
// failure's line or a loading row), a heading and the courses ("course:id";
// none while read, "courses-reload" after a failure). `text` gives the texts
// "running", "noCurrentTerm" and "courses".
std::vector<CourseListEntry> practiceCoursesEntries(const PracticeCoursesRead& read,
                                                    const std::function<QString(const char*)>& text,
                                                    const std::function<QString(const std::exception_ptr&)>& describe);

class PracticeCoursesPage : public QWidget {
    Q_OBJECT
public:
    explicit PracticeCoursesPage(ProviderContainer& container, std::function<qint64()> now = {},
                                 QWidget* parent = nullptr);

    // Pull to refresh: the lists read again, then the outcome's notice.
    QCoro::Task<> refresh();
    CourseRecordList* list() const { return list_; }

private:
    void render();
    QWidget* row(const CourseListEntry& entry);
    QWidget* balancesCard(const QString& credits, const QString& points);

    ProviderContainer& container_;
    std::function<qint64()> now_;
    CourseRecordList* list_ = nullptr;
    std::vector<ProviderSubscription> watches_;
    OwnedTasks tasks_;
};

}  // namespace verdane
