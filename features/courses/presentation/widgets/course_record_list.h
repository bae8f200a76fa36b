#pragma once
// A course page's list of records as a list model with a thin view: the page
// turns its state into entries (a key unique in the list and the JSON the row
// shows), the model moves, inserts and removes rows by key, and only rows
// whose JSON changed get new views, built near the viewport only.
#include "core/json/json.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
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

    // Rows at most `maxWidth` wide, centred; pulling the list runs `refresh`.
    CourseRecordList(Builder builder, Refresh refresh, int maxWidth, QWidget* parent = nullptr);

    void setEntries(std::vector<CourseListEntry> entries);
    PagedListModel* model() const { return model_; }
    PagedListView* view() const { return view_; }
    // The built view of the row at `row`, or null.
    QWidget* viewAt(int row) const;

private:
    PagedListView* view_;
    PagedListModel* model_;
    PagedListDelegate* delegate_;
    PagedListItems* items_;
};

}  // namespace verdane
