#pragma once
// The three pages that lead from the catalogue down to one term's work. Each
// is made with the service's item maps, so its frame shows before its read.
//   CourseDetailPage: a course and its stages
//   CourseStagePage: a stage and its terms
//   CourseTermPage (course_term_page.h): a term's check-ins, assignments and history
// The course and stage pages are each one list of rows over a list model.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/courses/domain/course_entities.h"
#include "features/courses/presentation/widgets/course_record_list.h"

#include <QWidget>

#include <functional>
#include <set>
#include <vector>

namespace verdane {

class CoursePageColumn;

// What a course or stage page lists above and below its items.
struct CourseHierarchyRows {
    QString description;
    QString descriptionName;  // the description line's object name
    bool withAgents = false;  // the course agents section under the description, when the app gives one
    QString heading;
    QString kind;  // the items' row kind and key prefix
};

// The rows above and below a course or stage page's items.
std::vector<CourseListEntry> courseHierarchyHead(const CourseHierarchyRows& page);
CourseListEntry courseHierarchyTail();

// The rows of a course or stage page: "balances", the description, "agents",
// the heading, the items of `items` ("<kind>:<id>" showing the item; else a
// failure's line or a loading row) and "checkins".
template <typename Item>
std::vector<CourseListEntry> courseHierarchyEntries(const CourseHierarchyRows& page,
                                                    const AsyncValue<std::vector<Item>>& items,
                                                    const std::function<QString(const std::exception_ptr&)>& describe) {
    std::vector<CourseListEntry> rows = courseHierarchyHead(page);
    const QString kind = page.kind;
    const std::function<std::vector<CourseListEntry>(const std::vector<Item>&)> itemRows =
        [kind](const std::vector<Item>& shown) {
            std::vector<CourseListEntry> out;
            std::set<QString> seen;
            for (const Item& item : shown) {
                out.push_back({.key = courseUniqueKey(seen, kind + u':' + QString::number(item.id())),
                               .kind = kind,
                               .item = item});
            }
            return out;
        };
    for (CourseListEntry& row : courseReadEntries(kind, items, itemRows, describe)) {
        rows.push_back(std::move(row));
    }
    rows.push_back(courseHierarchyTail());
    return rows;
}

class CourseDetailPage : public QWidget {
    Q_OBJECT
public:
    CourseDetailPage(ProviderContainer& container, Course course, QWidget* parent = nullptr);
    CourseRecordList* list() const { return list_; }

private:
    void renderStages();
    QWidget* row(const CourseListEntry& entry);

    ProviderContainer& container_;
    Course course_;
    qint64 courseId_;
    CourseRecordList* list_ = nullptr;
    ProviderSubscription watch_;
    OwnedTasks tasks_;
};

class CourseStagePage : public QWidget {
    Q_OBJECT
public:
    CourseStagePage(ProviderContainer& container, Course course, CourseStage stage, std::function<qint64()> now = {},
                    QWidget* parent = nullptr);
    CourseRecordList* list() const { return list_; }

private:
    void renderTerms();
    QWidget* row(const CourseListEntry& entry);

    ProviderContainer& container_;
    Course course_;
    CourseStage stage_;
    qint64 courseId_;
    qint64 stageId_;
    std::function<qint64()> now_;
    CourseRecordList* list_ = nullptr;
    ProviderSubscription watch_;
    OwnedTasks tasks_;
};

// The app bar and centred column of a course page; gives the column. With a
// refresh action the bar offers it and pulling the column down runs it.
CoursePageColumn* courseFramedPage(QWidget* page, const QString& title, int maxWidth = 950,
                                   std::function<QCoro::Task<>()> refresh = {});
// The app bar and centred list of a course or stage page; gives the list.
CourseRecordList* courseHierarchyList(QWidget* page, const QString& title, CourseRecordList::Builder builder);

}  // namespace verdane
