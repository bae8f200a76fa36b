#pragma once
// The keys of one apply of fresh entries to a paged list, each with the place
// of the entry it came from: an open-addressed table in one block that points
// at the keys instead of copying them, so filing a key copies no text and
// allocates nothing. A list applies fresh entries on every reload, so the
// block outlives its table: the thread's next table takes it over instead of
// costing fresh memory pages.
#include <QString>

#include <cstdint>
#include <vector>

namespace verdane {

class PagedListKeys {
public:
    // Room for `count` keys; no more may be filed.
    explicit PagedListKeys(std::size_t count);
    ~PagedListKeys();
    PagedListKeys(const PagedListKeys&) = delete;
    PagedListKeys& operator=(const PagedListKeys&) = delete;

    // The place filed for `key`; a key not filed before is filed with `place`
    // and gives -1. `key` must stay, unchanged, as long as the table is used.
    int file(const QString& key, int place);
    // The place filed for `key`, or -1.
    int find(const QString& key) const;

private:
    struct Slot {
        const QString* key = nullptr;
        std::uint32_t hash = 0;
        int place = -1;
    };
    std::size_t slotOf(const QString& key, std::size_t hash) const;
    // The block the thread's last table left.
    static std::vector<Slot>& spare();

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t seed_;  // Qt's hash seed, read once a table
};

}  // namespace verdane
