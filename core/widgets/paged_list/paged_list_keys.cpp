#include "core/widgets/paged_list/paged_list_keys.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>

namespace verdane {

PagedListKeys::PagedListKeys(std::size_t count) {
    // At most two thirds full, so a probe ends soon.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(count + count / 2 + 1, 8));
    slots_.resize(size);
    mask_ = size - 1;
}

// Where `key` is filed, or the empty slot where it would go.
std::size_t PagedListKeys::slotOf(const QString& key, std::size_t hash) const {
    const auto shortHash = static_cast<std::uint32_t>(hash);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (!slot.key || (slot.hash == shortHash && *slot.key == key)) {
            return at;
        }
    }
}

int PagedListKeys::file(const QString& key, int place) {
    const std::size_t hash = qHash(key, QHashSeed::globalSeed());
    Slot& slot = slots_[slotOf(key, hash)];
    if (slot.key) {
        return slot.place;
    }
    slot = {.key = &key, .hash = static_cast<std::uint32_t>(hash), .place = place};
    return -1;
}

int PagedListKeys::find(const QString& key) const {
    return slots_[slotOf(key, qHash(key, QHashSeed::globalSeed()))].place;
}

}  // namespace verdane
