#pragma once
// A course page's list of records as a list model with a thin view: the page
// turns its state into entries (a key unique in the list and the JSON the row
// shows), the model moves, inserts and removes rows by key, and only rows
// whose JSON changed get new views, built near the viewport only.
#include "core/di/async_value.h"
#include "core/json/json.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <set>
#include <vector>

namespace verdane {

class PagedListDelegate;
class PagedListItems;
class PagedListModel;
class PagedListView;

struct CourseListEntry {
    QString key;
    Json value;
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
    PagedListDelegate* delegate_ = nullptr;
    PagedListItems* items_ = nullptr;
};

// The rows of one read in a course list, keys starting with `prefix`: the
// items' rows (`itemRows` of the value, also while it is refreshed and after a
// passing failure), else one "line" row with `describe`'s message of the
// failure, else one "loading" row.
std::vector<CourseListEntry> courseReadEntries(const QString& prefix, const AsyncValue<Json>& value,
                                               const std::function<std::vector<CourseListEntry>(const Json&)>& itemRows,
                                               const std::function<QString(const std::exception_ptr&)>& describe);
// A row of the kinds every course list has, else null: "heading" and "line"
// ({text, name}: a heading or a line of text named `name`) and "loading".
QWidget* courseCommonRow(const CourseListEntry& entry);
// `key`, or with "#2", "#3", ... when `seen` has it: rows stay apart when the service repeats an item.
QString courseUniqueKey(std::set<QString>& seen, QString key);
// An entry of those kinds.
CourseListEntry courseHeadingEntry(const QString& key, const QString& text);
CourseListEntry courseLineEntry(const QString& key, const QString& text, const QString& objectName);

}  // namespace verdane
