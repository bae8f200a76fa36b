/*
 * Lays out the rows as headers, items and one footer, and turns a list of fresh entries into the
 * remove, layout, insert and change signals that lead to it. replaceFrom() files the keys and
 * drops repeated entries, then removes the items that are gone, reorders those that stay and
 * merges in the new entries and values. That order matters: each step relies on what the one
 * before left. appendNew() takes the same path from past the last item, so only the merge has rows
 * to touch. Keys stay unique throughout, which the matching by key depends on.
 */
#include "core/widgets/paged_list/paged_list_model.h"

#include "core/widgets/paged_list/paged_list_keys.h"

#include <algorithm>
#include <numeric>

namespace verdane {

PagedListModel::PagedListModel(int headerCount, SameItem sameItem, QObject* parent)
    : QAbstractListModel(parent), headerCount_(headerCount), sameItem_(std::move(sameItem)) {}

int PagedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : headerCount_ + int(entries_.size()) + 1;
}

// With 2 headers and 3 items, rows 0 and 1 are headers, 2 to 4 items and 5 the footer. The row is
// not range-checked here.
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
    // Returning when `position` equals the count keeps an empty range from beginRemoveRows(). With
    // 2 headers and 5 items, truncate(3) removes rows 5 and 6.
    if (position < 0 || position >= itemCount()) {
        return;
    }
    beginRemoveRows({}, itemRow(position), footerRow() - 1);
    entries_.erase(entries_.begin() + position, entries_.end());
    endRemoveRows();
}

void PagedListModel::replaceFrom(int position, std::vector<PagedListEntry> entries) {
    // Example: items A B C D, position 1, fresh C A E B C. A is filed at 0, so the fresh A and the
    // second C are dropped, leaving C at 1, E at 2 and B at 3. B, C and D then get the places 3, 1
    // and -1: D is removed, C moves before B, and E is inserted between them, giving A C E B.
    position = std::clamp(position, 0, itemCount());
    // Places below `position` are the items before it, the others the fresh entries (`position` + their index).
    PagedListKeys keys(std::size_t(position) + entries.size());
    for (int i = 0; i < position; ++i) {
        keys.file(entries_[i].key, i);
    }
    // The fresh entries close up over the dropped ones; a key is filed where its entry stays.
    std::size_t fresh = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The move comes before the filing because the table points at the key where it lies. A
        // repeated key leaves `fresh` as it was, so the next entry overwrites it.
        if (fresh != i) {
            entries[fresh] = std::move(entries[i]);
        }
        if (keys.file(entries[fresh].key, position + int(fresh)) < 0) {
            ++fresh;
        }
    }
    entries.erase(entries.begin() + std::ptrdiff_t(fresh), entries.end());
    // The place among the fresh entries of each item from `position` on, -1 for one not among them.
    std::vector<int> placeOf(std::size_t(itemCount() - position));
    for (std::size_t i = 0; i < placeOf.size(); ++i) {
        const int place = keys.find(entries_[std::size_t(position) + i].key);
        placeOf[i] = place >= position ? place : -1;
    }
    removeMissing(position, placeOf);
    reorder(position, placeOf);
    mergeFresh(position, std::move(entries));
}

// Removes the items from `position` on whose place is -1, and their places.
void PagedListModel::removeMissing(int position, std::vector<int>& placeOf) {
    // Works from the end so that positions still to be visited do not shift, and removes each run
    // of neighbours with one signal. Places 2, -1, -1, 1 take one removal and leave 2, 1, still
    // matching the items one to one.
    int end = itemCount();
    while (end > position) {
        if (placeOf[std::size_t(end - 1 - position)] >= 0) {
            --end;
            continue;
        }
        int begin = end - 1;
        while (begin > position && placeOf[std::size_t(begin - 1 - position)] < 0) {
            --begin;
        }
        beginRemoveRows({}, itemRow(begin), itemRow(end - 1));
        entries_.erase(entries_.begin() + begin, entries_.begin() + end);
        placeOf.erase(placeOf.begin() + (begin - position), placeOf.begin() + (end - position));
        endRemoveRows();
        end = begin;
    }
}

// Puts the items from `position` on into the order of their places,
// carrying their rows' persistent indexes along.
void PagedListModel::reorder(int position, const std::vector<int>& placeOf) {
    // Items already in order need no layout change, which is also how an append or a reload
    // without moves passes through.
    if (std::is_sorted(placeOf.begin(), placeOf.end())) {
        return;
    }
    const int count = itemCount() - position;
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // order[i] is the old offset of the item that ends up at i, and movedTo is its inverse. Places
    // 3, 1, 2 give order 1, 2, 0 and movedTo 2, 0, 1, so the first item lands last.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return placeOf[a] < placeOf[b]; });

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<PagedListEntry> sorted;
    sorted.reserve(count);
    std::vector<int> movedTo(count);
    for (int i = 0; i < count; ++i) {
        sorted.push_back(std::move(entries_[position + order[i]]));
        movedTo[order[i]] = i;
    }
    std::move(sorted.begin(), sorted.end(), entries_.begin() + position);
    // Read only after layoutAboutToBeChanged, since views may create persistent indexes in answer
    // to that signal.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    const int first = itemRow(position);
    for (const QModelIndex& index : from) {
        const int row = index.row();
        to.append(row >= first && row < footerRow() ? this->index(first + movedTo[row - first]) : index);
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
            // Compared before the fresh value is moved in, and signalled after, so that a listener
            // reading the entry gets the new value.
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
        // The run reaches up to the next staying item, or to the end when none is left. Its first
        // entry is known not to match, so the count is at least 1 and the loop moves on.
        std::size_t end = i;
        while (end < fresh.size() && (at >= itemCount() || fresh[end].key != entries_[at].key)) {
            ++end;
        }
        const int count = int(end - i);
        beginInsertRows({}, itemRow(at), itemRow(at + count - 1));
        // Happens on the first pass only, with the run covering all of `fresh`; the swap leaves
        // `fresh` empty, which ends the loop.
        if (entries_.empty()) {
            entries_.swap(fresh);  // all of them: nothing to move
        } else {
            entries_.insert(entries_.begin() + at, std::make_move_iterator(fresh.begin() + i),
                            std::make_move_iterator(fresh.begin() + end));
        }
        endInsertRows();
        // Steps past the inserted run, back onto the staying item it was put before.
        at += count;
        i = end;
    }
}

}  // namespace verdane
