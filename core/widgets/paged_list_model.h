#pragma once
// The rows of a paged list: its header views, one row per loaded item, and one
// footer row. Items are held type-erased; their views are painted by the
// list's delegate, the header and footer rows carry widgets of their own.
#include <QAbstractListModel>
#include <QStringList>

#include <any>
#include <vector>

namespace verdane {

struct PagedListEntry {
    QString key;
    std::any item;
};

class PagedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole };
    enum class RowKind { header, item, footer };

    explicit PagedListModel(int headerCount, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    RowKind kindOf(int row) const;
    int headerCount() const { return headerCount_; }
    int footerRow() const { return headerCount_ + int(entries_.size()); }
    // Row of the item at `position` in the item list.
    int itemRow(int position) const { return headerCount_ + position; }

    const std::vector<PagedListEntry>& entries() const { return entries_; }
    int itemCount() const { return int(entries_.size()); }
    QStringList keys() const;

    // Appends the entries whose key is new (also among themselves).
    void appendNew(std::vector<PagedListEntry> entries);
    // Removes every item from `position` to the end.
    void truncate(int position);
    // The entries, duplicates dropped, in place of all items.
    void replaceAll(std::vector<PagedListEntry> entries);

private:
    int headerCount_;
    std::vector<PagedListEntry> entries_;
};

}  // namespace verdane
