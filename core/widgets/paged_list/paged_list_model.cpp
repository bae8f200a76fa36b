#include "core/widgets/paged_list/paged_list_model.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace verdane {
namespace {

// The entries whose key is neither in `seen` nor earlier among them.
std::vector<PagedListEntry> unseen(std::vector<PagedListEntry> entries, QSet<QString> seen) {
    std::vector<PagedListEntry> fresh;
    fresh.reserve(entries.size());
    seen.reserve(seen.size() + qsizetype(entries.size()));
    for (PagedListEntry& entry : entries) {
        if (!seen.contains(entry.key)) {
            seen.insert(entry.key);
            fresh.push_back(std::move(entry));
        }
    }
    return fresh;
}

}  // namespace

PagedListModel::PagedListModel(int headerCount, SameItem sameItem, QObject* parent)
    : QAbstractListModel(parent), headerCount_(headerCount), sameItem_(std::move(sameItem)) {}

int PagedListModel::rowCount(const QModelIndex& parent) const {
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
        case KindRole:
            return int(kind);
        case KeyRole:
            return kind == RowKind::item ? QVariant(entryAt(index.row()).key) : QVariant();
        case Qt::AccessibleTextRole:
            if (kind != RowKind::item) {
                return {};
            }
            if (accessibleText_) {
                QString text = accessibleText_(entryAt(index.row()).item);
                if (!text.isEmpty()) {
                    return text;
                }
            }
            return entryAt(index.row()).key;
        default:
            return {};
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

void PagedListModel::appendNew(std::vector<PagedListEntry> entries) { replaceFrom(itemCount(), std::move(entries)); }

void PagedListModel::truncate(int position) {
    if (position < 0 || position >= itemCount()) {
        return;
    }
    beginRemoveRows({}, itemRow(position), footerRow() - 1);
    entries_.erase(entries_.begin() + position, entries_.end());
    endRemoveRows();
}

void PagedListModel::replaceFrom(int position, std::vector<PagedListEntry> entries) {
    position = std::clamp(position, 0, itemCount());
    QSet<QString> before;
    for (int i = 0; i < position; ++i) {
        before.insert(entries_[i].key);
    }
    std::vector<PagedListEntry> fresh = unseen(std::move(entries), std::move(before));
    if (position == itemCount()) {
        mergeFresh(position, std::move(fresh));  // nothing to remove or reorder: an append
        return;
    }
    QSet<QString> kept;
    for (const PagedListEntry& entry : fresh) {
        kept.insert(entry.key);
    }
    removeMissing(position, kept);
    reorder(position, fresh);
    mergeFresh(position, std::move(fresh));
}

void PagedListModel::removeMissing(int position, const QSet<QString>& kept) {
    int end = itemCount();
    while (end > position) {
        if (kept.contains(entries_[end - 1].key)) {
            --end;
            continue;
        }
        int begin = end - 1;
        while (begin > position && !kept.contains(entries_[begin - 1].key)) {
            --begin;
        }
        beginRemoveRows({}, itemRow(begin), itemRow(end - 1));
        entries_.erase(entries_.begin() + begin, entries_.begin() + end);
        endRemoveRows();
        end = begin;
    }
}

// Puts the items from `position` on (all of them keys of `fresh`) into the
// order of `fresh`, carrying their rows' persistent indexes along.
void PagedListModel::reorder(int position, const std::vector<PagedListEntry>& fresh) {
    QHash<QString, int> rank;
    for (int i = 0; i < int(fresh.size()); ++i) {
        rank.insert(fresh[i].key, i);
    }
    const int count = itemCount() - position;
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    const auto byRank = [&](int a, int b) {
        return rank.value(entries_[position + a].key) < rank.value(entries_[position + b].key);
    };
    if (std::is_sorted(order.begin(), order.end(), byRank)) {
        return;
    }
    std::sort(order.begin(), order.end(), byRank);

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<PagedListEntry> sorted;
    sorted.reserve(count);
    std::vector<int> placeOf(count);
    for (int i = 0; i < count; ++i) {
        sorted.push_back(std::move(entries_[position + order[i]]));
        placeOf[order[i]] = i;
    }
    std::move(sorted.begin(), sorted.end(), entries_.begin() + position);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    const int first = itemRow(position);
    for (const QModelIndex& index : from) {
        const int row = index.row();
        to.append(row >= first && row < footerRow() ? this->index(first + placeOf[row - first]) : index);
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The items from `position` on are a subsequence of `fresh` in its order:
// the missing entries are inserted between them and the staying ones take
// their fresh values.
void PagedListModel::mergeFresh(int position, std::vector<PagedListEntry> fresh) {
    int at = position;
    std::size_t i = 0;
    while (i < fresh.size()) {
        if (at < itemCount() && entries_[at].key == fresh[i].key) {
            const bool same = sameItem_ && sameItem_(entries_[at].item, fresh[i].item);
            entries_[at].item = std::move(fresh[i].item);
            if (!same) {
                const QModelIndex changed = index(itemRow(at));
                Q_EMIT dataChanged(changed, changed);
            }
            ++at;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < fresh.size() && (at >= itemCount() || fresh[end].key != entries_[at].key)) {
            ++end;
        }
        const int count = int(end - i);
        beginInsertRows({}, itemRow(at), itemRow(at + count - 1));
        entries_.insert(entries_.begin() + at, std::make_move_iterator(fresh.begin() + i),
                        std::make_move_iterator(fresh.begin() + end));
        endInsertRows();
        at += count;
        i = end;
    }
}

}  // namespace verdane
