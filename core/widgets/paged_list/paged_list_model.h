#pragma once
// The rows of a paged list: its header views, one row per loaded item, and one
// footer row. Items are held type-erased. A reload applies the fresh items by
// key, so rows of items that stay keep their place and their views; an item
// that stays with another value is reported as changed (dataChanged).
#include <QAbstractListModel>
#include <QSet>
#include <QStringList>

#include <any>
#include <functional>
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
    // Whether two values of one key show the same; without it every reload
    // counts a staying item as changed.
    using SameItem = std::function<bool(const std::any&, const std::any&)>;
    // What an item row is read as by assistive technology (Qt::AccessibleTextRole); an empty text reads the key.
    using AccessibleText = std::function<QString(const std::any& item)>;

    PagedListModel(int headerCount, SameItem sameItem, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    RowKind kindOf(int row) const;
    int headerCount() const { return headerCount_; }
    int footerRow() const { return headerCount_ + int(entries_.size()); }
    // Row of the item at `position` in the item list.
    int itemRow(int position) const { return headerCount_ + position; }
    const PagedListEntry& entryAt(int row) const { return entries_[row - headerCount_]; }

    const std::vector<PagedListEntry>& entries() const { return entries_; }
    int itemCount() const { return int(entries_.size()); }
    QStringList keys() const;
    // Item rows are read as `text` gives from now on; an empty function reads them as their keys.
    void setAccessibleText(AccessibleText text) { accessibleText_ = std::move(text); }

    // Appends the entries whose key is new (also among themselves).
    void appendNew(std::vector<PagedListEntry> entries);
    // Removes every item from `position` to the end.
    void truncate(int position);
    // The items from `position` to the end become the entries whose key is
    // not among the items before `position` (duplicates among them dropped).
    void replaceFrom(int position, std::vector<PagedListEntry> entries);

private:
    void removeMissing(int position, std::vector<int>& placeOf);
    void reorder(int position, const std::vector<int>& placeOf);
    void mergeFresh(int position, std::vector<PagedListEntry> fresh);

    int headerCount_;
    SameItem sameItem_;
    AccessibleText accessibleText_;
    std::vector<PagedListEntry> entries_;
};

}  // namespace verdane
