#pragma once
// The three pages that lead from the catalogue down to one term's work. Each
// is made with the service's item maps, so its frame shows before its read.
//   CourseDetailPage: a course and its stages
//   CourseStagePage: a stage and its terms
//   CourseTermPage (course_term_page.h): a term's check-ins, assignments and history
#include "core/di/provider.h"
#include "core/json/json.h"

#include <QWidget>

#include <functional>

namespace verdane {

class CoursePageColumn;

class CourseDetailPage : public QWidget {
    Q_OBJECT
public:
    CourseDetailPage(ProviderContainer& container, Json course, QWidget* parent = nullptr);

private:
    void renderStages();

    ProviderContainer& container_;
    Json course_;
    qint64 courseId_;
    QWidget* stages_;
    ProviderSubscription watch_;
};

class CourseStagePage : public QWidget {
    Q_OBJECT
public:
    CourseStagePage(ProviderContainer& container, Json course, Json stage, std::function<qint64()> now = {},
                    QWidget* parent = nullptr);

private:
    void renderTerms();

    ProviderContainer& container_;
    Json course_;
    Json stage_;
    qint64 courseId_;
    qint64 stageId_;
    std::function<qint64()> now_;
    QWidget* terms_;
    ProviderSubscription watch_;
};

// The app bar and centred column of a course page; gives the column.
CoursePageColumn* courseFramedPage(QWidget* page, const QString& title, int maxWidth = 950);

// An item's integer member, 0 when it is none.
qint64 courseIdOf(const Json& item, const char* key);

}  // namespace verdane
