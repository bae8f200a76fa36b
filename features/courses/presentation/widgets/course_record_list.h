#pragma once
// A course page's list of records as a list model with a thin view: the page
// turns its state into entries (a key unique in the list and what the row
// shows), the model moves, inserts and removes rows by key, and only rows
// whose entry changed get new views, built near the viewport only.
#include "core/di/async_value.h"
#include "core/network/snapshots/cache_first.h"
#include "features/courses/domain/course_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <set>
#include <variant>
#include <vector>

namespace verdane {

class PagedListItems;
class PagedListModel;
class PagedListView;

// One row: its kind ("heading", "line", "loading" or one of the page's own),
// the text of a heading or line and the line's object name, a page's own
// detail text and flag, and the course item it shows.
struct CourseListEntry {
    using Item = std::variant<std::monostate, Course, CourseStage, CourseTerm, CourseSubmission>;

    QString key;
    QString kind;
    QString text;
    QString name;
    QString detail;
    bool flag = false;
    Item item;

    bool operator==(const CourseListEntry&) const = default;
};

class CourseRecordList : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(const CourseListEntry& entry)>;
    using Refresh = std::function<QCoro::Task<>()>;

    // Rows at most `maxWidth` wide, centred, `rowGap` apart; pulling the list runs `refresh`.
    CourseRecordList(Builder builder, Refresh refresh, int maxWidth, int rowGap = 0, QWidget* parent = nullptr);

    void setEntries(std::vector<CourseListEntry> entries);
    PagedListModel* model() const { return model_; }
    PagedListView* view() const { return view_; }
    // The built view of the row at `row`, or null.
    QWidget* viewAt(int row) const;

private:
    PagedListView* view_ = nullptr;
    PagedListModel* model_ = nullptr;
    PagedListItems* items_ = nullptr;
};

// An entry of those kinds.
CourseListEntry courseHeadingEntry(const QString& key, const QString& text);
CourseListEntry courseLineEntry(const QString& key, const QString& text, const QString& objectName);

// The rows of one read in a course list, keys starting with `prefix`: the
// items' rows (`itemRows` of the value, also while it is refreshed and after a
// passing failure), else one "line" row with `describe`'s message of the
// failure, else one "loading" row.
template <typename T>
std::vector<CourseListEntry> courseReadEntries(const QString& prefix, const AsyncValue<T>& value,
                                               const std::function<std::vector<CourseListEntry>(const T&)>& itemRows,
                                               const std::function<QString(const std::exception_ptr&)>& describe) {
    return whenCached(
        value, [&](const T& shown) { return itemRows(shown); },
        [&](const std::exception_ptr& error) {
            return std::vector<CourseListEntry>{
                courseLineEntry(prefix + QStringLiteral(":error"), describe(error), prefix + QStringLiteral("-error"))};
        },
        [&] { return std::vector<CourseListEntry>{{.key = prefix + QStringLiteral(":loading"), .kind = QStringLiteral("loading")}}; });
}
// A row of the kinds every course list has, else null: "heading" and "line"
// ({text, name}: a heading or a line of text named `name`) and "loading".
QWidget* courseCommonRow(const CourseListEntry& entry);
// `key`, or with "#2", "#3", ... when `seen` has it: rows stay apart when the service repeats an item.
QString courseUniqueKey(std::set<QString>& seen, QString key);

}  // namespace verdane
