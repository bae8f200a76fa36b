#pragma once
// The three pages that lead from the catalogue down to one term's work. Each
// is made with the service's item maps, so its frame shows before its read.
//   CourseDetailPage: a course and its stages
//   CourseStagePage: a stage and its terms
//   CourseTermPage (course_term_page.h): a term's check-ins, assignments and history
// The course and stage pages are each one list of rows over a list model.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/json/json.h"
#include "features/courses/presentation/widgets/course_record_list.h"

#include <QWidget>

#include <functional>

namespace verdane {

class CoursePageColumn;

// What a course or stage page lists above and below its items.
struct CourseHierarchyRows {
    QString description;
    QString descriptionName;  // the description line's object name
    bool withAgents = false;  // the course agents section under the description, when the app gives one
    QString heading;
    const char* kind = "";      // the items' row kind and key prefix
    const char* idMember = "";  // the member whose value keys an item's row
};

// The rows of a course or stage page: "balances", the description, "agents",
// the heading, the items of `items` ("<kind>:<id>", the item as "item"; else a
// failure's line or a loading row) and "checkins".
std::vector<CourseListEntry> courseHierarchyEntries(const CourseHierarchyRows& page, const AsyncValue<Json>& items,
                                                    const std::function<QString(const std::exception_ptr&)>& describe);

class CourseDetailPage : public QWidget {
    Q_OBJECT
public:
    CourseDetailPage(ProviderContainer& container, Json course, QWidget* parent = nullptr);
    CourseRecordList* list() const { return list_; }

private:
    void renderStages();
    QWidget* row(const CourseListEntry& entry);

    ProviderContainer& container_;
    Json course_;
    qint64 courseId_;
    CourseRecordList* list_ = nullptr;
    ProviderSubscription watch_;
};

class CourseStagePage : public QWidget {
    Q_OBJECT
public:
    CourseStagePage(ProviderContainer& container, Json course, Json stage, std::function<qint64()> now = {},
                    QWidget* parent = nullptr);
    CourseRecordList* list() const { return list_; }

private:
    void renderTerms();
    QWidget* row(const CourseListEntry& entry);

    ProviderContainer& container_;
    Json course_;
    Json stage_;
    qint64 courseId_;
    qint64 stageId_;
    std::function<qint64()> now_;
    CourseRecordList* list_ = nullptr;
    ProviderSubscription watch_;
};

// The app bar and centred column of a course page; gives the column.
CoursePageColumn* courseFramedPage(QWidget* page, const QString& title, int maxWidth = 950);
// The app bar and centred list of a course or stage page; gives the list.
CourseRecordList* courseHierarchyList(QWidget* page, const QString& title, CourseRecordList::Builder builder);

// An item's integer member, 0 when it is none.
qint64 courseIdOf(const Json& item, const char* key);

}  // namespace verdane
