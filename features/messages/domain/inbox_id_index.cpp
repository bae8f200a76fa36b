#include "features/messages/domain/inbox_id_index.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>

namespace verdane {

std::size_t inboxIdHash(const QString& id) {
    // Taken once: records decoded before and after a change of Qt's seed still file alike.
    static const std::size_t seed = QHashSeed::globalSeed();
    return qHash(id, seed);
}

void InboxIdIndex::reset(std::size_t count) {
    // At most two thirds full, so a probe ends soon.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(count + count / 2 + 1, 8));
    slots_.assign(size, Slot{});
    mask_ = size - 1;
}

}  // namespace verdane
