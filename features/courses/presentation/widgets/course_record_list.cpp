#include "features/courses/presentation/widgets/course_record_list.h"

#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A row's view, centred and at most `maxWidth` wide.
QWidget* courseCentredRow(QWidget* content, int maxWidth) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setMaximumWidth(maxWidth);
    layout->addStretch(1);
    layout->addWidget(content, 1000);
    layout->addStretch(1);
    return row;
}

}  // namespace

CourseRecordList::CourseRecordList(Builder builder, Refresh refresh, int maxWidth, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("course-record-list"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new PagedListView(QMargins(16, 12, 16, 24));
    view_->setObjectName(QStringLiteral("course-record-list-view"));
    model_ = new PagedListModel(
        0,
        [](const std::any& a, const std::any& b) {
            return std::any_cast<const CourseListEntry&>(a).value == std::any_cast<const CourseListEntry&>(b).value;
        },
        this);
    view_->setModel(model_);
    delegate_ = new PagedListDelegate(model_, view_);
    view_->setItemDelegate(delegate_);
    items_ = new PagedListItems(view_, model_, delegate_, this,
                                [builder = std::move(builder), maxWidth](QWidget*, const std::any& item) {
                                    return courseCentredRow(builder(std::any_cast<const CourseListEntry&>(item)),
                                                            maxWidth);
                                });
    view_->changed = [items = QPointer<PagedListItems>(items_)] {
        if (items) {
            items->sync();
        }
    };
    layout->addWidget(view_);
    if (refresh) {
        new AppPullToRefresh(view_, std::move(refresh));
    }
}

void CourseRecordList::setEntries(std::vector<CourseListEntry> entries) {
    std::vector<PagedListEntry> rows;
    rows.reserve(entries.size());
    for (CourseListEntry& entry : entries) {
        QString key = entry.key;
        rows.push_back({std::move(key), std::move(entry)});
    }
    model_->replaceFrom(0, std::move(rows));
    QTimer::singleShot(0, items_, [items = QPointer<PagedListItems>(items_)] {
        if (items) {
            items->sync();
        }
    });
}

QWidget* CourseRecordList::viewAt(int row) const {
    return items_->viewAt(row);
}

}  // namespace verdane
