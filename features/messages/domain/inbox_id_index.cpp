#include "features/messages/domain/inbox_id_index.h"

#include <QHashFunctions>

#include <bit>

namespace verdane {

std::size_t inboxIdHash(const QString& id) {
    // Taken once: records decoded before and after a change of Qt's seed still file alike.
    static const std::size_t seed = QHashSeed::globalSeed();
    return qHash(id, seed);
}

InboxIdIndex::InboxIdIndex(std::size_t count) {
    // At most two thirds full, so a probe ends soon.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(count + count / 2 + 1, 8));
    slots_.resize(size);
    mask_ = size - 1;
}

std::uint32_t& InboxIdIndex::operator()(const QString& id, std::size_t hash) {
    const auto shortHash = static_cast<std::uint32_t>(hash);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        Slot& slot = slots_[at];
        if (!slot.id) {
            slot.id = &id;
            slot.hash = shortHash;
            return slot.value;
        }
        if (slot.hash == shortHash && *slot.id == id) {
            return slot.value;
        }
    }
}

}  // namespace verdane
