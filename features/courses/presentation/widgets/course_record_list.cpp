#include "features/courses/presentation/widgets/course_record_list.h"

#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/network/snapshots/cache_first.h"
#include "features/courses/presentation/widgets/course_page_kit.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A row's view, centred and at most `maxWidth` wide.
QWidget* courseCentredRow(QWidget* content, int maxWidth, int gap) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, gap);
    content->setMaximumWidth(maxWidth);
    layout->addStretch(1);
    layout->addWidget(content, 1000);
    layout->addStretch(1);
    return row;
}

}  // namespace

CourseRecordList::CourseRecordList(Builder builder, Refresh refresh, int maxWidth, int rowGap, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("course-record-list"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new PagedListView(QMargins(16, 12, 16, 24));
    view_->setObjectName(QStringLiteral("course-record-list-view"));
    model_ = new PagedListModel(
        0,
        [](const std::any& a, const std::any& b) {
            return std::any_cast<const CourseListEntry&>(a) == std::any_cast<const CourseListEntry&>(b);
        },
        this);
    view_->setModel(model_);
    delegate_ = new PagedListDelegate(model_, view_);
    view_->setItemDelegate(delegate_);
    items_ = new PagedListItems(view_, model_, delegate_, this,
                                [builder = std::move(builder), maxWidth, rowGap](QWidget*, const std::any& item) {
                                    return courseCentredRow(builder(std::any_cast<const CourseListEntry&>(item)),
                                                            maxWidth, rowGap);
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

QWidget* courseCommonRow(const CourseListEntry& entry) {
    const QString& kind = entry.kind;
    if (kind == QLatin1String("loading")) {
        auto* holder = courseHolder(QStringLiteral("course-list-loading"));
        holder->layout()->addWidget(new QuietReadPlaceholder);
        holder->layout()->setAlignment(Qt::AlignCenter);
        return holder;
    }
    if (kind == QLatin1String("heading")) {
        return courseHeading(entry.text);
    }
    if (kind == QLatin1String("line")) {
        return courseLine(entry.text, entry.name);
    }
    return nullptr;
}

QString courseUniqueKey(std::set<QString>& seen, QString key) {
    const QString base = key;
    for (int n = 2; !seen.insert(key).second; ++n) {
        key = base + u'#' + QString::number(n);
    }
    return key;
}

CourseListEntry courseHeadingEntry(const QString& key, const QString& text) {
    return {.key = key, .kind = QStringLiteral("heading"), .text = text};
}

CourseListEntry courseLineEntry(const QString& key, const QString& text, const QString& objectName) {
    return {.key = key, .kind = QStringLiteral("line"), .text = text, .name = objectName};
}

}  // namespace verdane
