#pragma once
// The ids of one inbox merge, each with a number the merge keeps for it: an
// open-addressed table over hashes worked out once when the records were
// decoded, so a merge hashes no text; its one block is kept from one merge to
// the next.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace verdane {

// The hash an InboxIdIndex files `id` under.
std::size_t inboxIdHash(const QString& id);

class InboxIdIndex {
public:
    // Empty, with room for `count` ids; the ids filed before are forgotten.
    void reset(std::size_t count);

    // The number kept for `id`, whose hash is `hash`: 0 for an id not filed
    // before, which is filed from now on. `id` must outlive the index.
    // Here, so that the merge's loops take it in.
    std::uint32_t& operator()(const QString& id, std::size_t hash) {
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

private:
    struct Slot {
        const QString* id = nullptr;
        std::uint32_t hash = 0;
        std::uint32_t value = 0;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace verdane
