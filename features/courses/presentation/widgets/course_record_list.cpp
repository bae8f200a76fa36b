/*
 * Shows a page's entries as rows of a paged list and provides the row kinds that course lists
 * share. The constructor assembles view, model and items once; after that setEntries is the way
 * new content comes in, passing keyed rows to the paged list helper. When a row's view is needed,
 * the page's builder makes it from the entry and the result is wrapped in a centring row. A
 * builder can pass its entry to courseCommonRow first and handle the kinds that come back as null.
 */
#include "features/courses/presentation/widgets/course_record_list.h"

#include "core/widgets/paged_list/paged_list_assembly.h"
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
    // The gap is a bottom margin inside each row, so the last row has it too.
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
    const PagedListParts parts = assemblePagedList<CourseListEntry>(
        {.objectName = QStringLiteral("course-record-list-view"),
         .padding = QMargins(16, 12, 16, 24),
         .build = [builder = std::move(builder), maxWidth, rowGap](const CourseListEntry& entry,
                                                                   QWidget*) {
             // The builder must return a widget for every entry it is given, because the centring
             // row uses the result without a null test.
             return courseCentredRow(builder(entry), maxWidth, rowGap);
         },
         .footer = false},
        this);
    view_ = parts.view;
    model_ = parts.model;
    items_ = parts.items;
    layout->addWidget(view_);
    if (refresh) {
        new AppPullToRefresh(view_, std::move(refresh));
    }
}

void CourseRecordList::setEntries(std::vector<CourseListEntry> entries) {
    std::vector<PagedListEntry> rows;
    rows.reserve(entries.size());
    for (CourseListEntry& entry : entries) {
        // Copied, not moved: the entry goes into the row whole and keeps its own key, which is
        // also part of how entries are compared.
        QString key = entry.key;
        rows.push_back({std::move(key), std::move(entry)});
    }
    showPagedListRows(model_, items_, std::move(rows));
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
    // Null means the kind is not a shared one, so the page has to build the row itself.
    return nullptr;
}

QString courseUniqueKey(std::set<QString>& seen, QString key) {
    const QString base = key;
    // The insert both tests and records the key. Three calls with "term:5" and the same set give
    // "term:5", "term:5#2" and "term:5#3"; the suffix is added to the base each time, so suffixes
    // do not pile up. Use one set for all the keys of a list.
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
