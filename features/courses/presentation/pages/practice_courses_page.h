#pragma once
// The practice section: credits and service points, the way to the public
// check-ins, the terms running now and the course catalogue. Deeper course
// pages open from here as practice pages.
#include "core/di/provider.h"
#include "core/json/json.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <vector>

namespace verdane {

class CoursePageColumn;

class PracticeCoursesPage : public QWidget {
    Q_OBJECT
public:
    explicit PracticeCoursesPage(ProviderContainer& container, std::function<qint64()> now = {},
                                 QWidget* parent = nullptr);

    // Pull to refresh: the lists read again, then the outcome's notice.
    QCoro::Task<> refresh();

private:
    void render();
    QWidget* balancesCard();
    void addCurrentTerms();
    void addCourses();

    ProviderContainer& container_;
    std::function<qint64()> now_;
    CoursePageColumn* page_;
    std::vector<ProviderSubscription> watches_;
};

}  // namespace verdane
