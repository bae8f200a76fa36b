/*
 * Maps one flat run of rows onto headers, entries and a footer, and keeps entry keys unique. Row
 * numbers are derived from headerCount_ and the size of entries_, so the footer moves by itself as
 * entries come and go. Each change of entries_ happens between the begin and end calls that tell
 * the views which rows it touches.
 */
#include "core/widgets/paged_list_model.h"

#include <QSet>

namespace verdane {

PagedListModel::PagedListModel(int headerCount, QObject* parent)
    : QAbstractListModel(parent), headerCount_(headerCount) {}

int PagedListModel::rowCount(const QModelIndex& parent) const {
    // The last 1 is the footer, which is there even with no entries. Rows have no children, hence
    // 0 under a valid parent.
    return parent.isValid() ? 0 : headerCount_ + int(entries_.size()) + 1;
}

PagedListModel::RowKind PagedListModel::kindOf(int row) const {
    if (row < headerCount_) {
        return RowKind::header;
    }
    return row < footerRow() ? RowKind::item : RowKind::footer;
}

QVariant PagedListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const RowKind kind = kindOf(index.row());
    switch (role) {
    case KindRole: return int(kind);
    case KeyRole:
    case Qt::AccessibleTextRole:
        return kind == RowKind::item ? QVariant(entries_[index.row() - headerCount_].key) : QVariant();
    default: return {};
    }
}

QStringList PagedListModel::keys() const {
    QStringList keys;
    keys.reserve(entries_.size());
    for (const PagedListEntry& entry : entries_) {
        keys.append(entry.key);
    }
    return keys;
}

void PagedListModel::appendNew(std::vector<PagedListEntry> entries) {
    QSet<QString> seen;
    for (const PagedListEntry& entry : entries_) {
        seen.insert(entry.key);
    }
    // Duplicates are dropped before any row is announced, because beginInsertRows needs the exact
    // count. Of two entries with one key the first wins, and entries already in the list stay as
    // they are.
    std::vector<PagedListEntry> fresh;
    for (PagedListEntry& entry : entries) {
        if (!seen.contains(entry.key)) {
            seen.insert(entry.key);
            fresh.push_back(std::move(entry));
        }
    }
    if (fresh.empty()) {
        return;
    }
    // New rows go in where the footer stands: with 2 headers and 3 items, two fresh entries become
    // rows 5 and 6 and the footer moves to 7.
    const int first = footerRow();
    beginInsertRows({}, first, first + int(fresh.size()) - 1);
    for (PagedListEntry& entry : fresh) {
        entries_.push_back(std::move(entry));
    }
    endInsertRows();
}

void PagedListModel::truncate(int position) {
    if (position < 0 || position >= itemCount()) {
        return;
    }
    // The range is worked out while the entries are still there, and ends just before the footer.
    beginRemoveRows({}, itemRow(position), footerRow() - 1);
    entries_.erase(entries_.begin() + position, entries_.end());
    endRemoveRows();
}

void PagedListModel::replaceAll(std::vector<PagedListEntry> entries) {
    // Clearing first also empties the set of known keys, so an entry with an old key is taken in
    // again with its new item.
    truncate(0);
    appendNew(std::move(entries));
}

}  // namespace verdane
