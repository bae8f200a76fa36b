#include "core/widgets/paged_list/paged_list_keys.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>

namespace verdane {

PagedListKeys::PagedListKeys(std::size_t count) : seed_(QHashSeed::globalSeed()) {
    // At most two thirds full, so a probe ends soon.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(count + count / 2 + 1, 8));
    slots_.swap(spare());  // a table made while another is in use starts without a block
    slots_.assign(size, Slot{});
    mask_ = size - 1;
}

PagedListKeys::~PagedListKeys() {
    std::vector<Slot>& kept = spare();
    if (slots_.capacity() > kept.capacity()) {
        kept.swap(slots_);
    }
}

std::vector<PagedListKeys::Slot>& PagedListKeys::spare() {
    thread_local std::vector<Slot> slots;
    return slots;
}

// Where `key` is filed, or the empty slot where it would go.
inline std::size_t PagedListKeys::slotOf(const QString& key, std::size_t hash) const {
    const auto shortHash = static_cast<std::uint32_t>(hash);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (!slot.key || (slot.hash == shortHash && *slot.key == key)) {
            return at;
        }
    }
}

int PagedListKeys::file(const QString& key, int place) {
    const std::size_t hash = qHash(key, seed_);
    Slot& slot = slots_[slotOf(key, hash)];
    if (slot.key) {
        return slot.place;
    }
    slot = {.key = &key, .hash = static_cast<std::uint32_t>(hash), .place = place};
    return -1;
}

int PagedListKeys::find(const QString& key) const {
    return slots_[slotOf(key, qHash(key, seed_))].place;
}

}  // namespace verdane
