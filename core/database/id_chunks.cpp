/*
 * Splits ids into argument lists by filling the last chunk until it holds 500: 1,001 distinct ids
 * give chunks of 500, 500 and 1, and no ids give none.
 */
#include "core/database/id_chunks.h"

#include <QSet>

namespace verdane {

std::vector<SqlArgs> idChunks(const QStringList& ids) {
    constexpr std::size_t chunkSize = 500;
    std::vector<SqlArgs> chunks;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (seen.contains(id)) {
            continue;
        }
        seen.insert(id);
        if (chunks.empty() || chunks.back().size() >= chunkSize) {
            chunks.emplace_back();
        }
        chunks.back().push_back(id);
    }
    return chunks;
}

}  // namespace verdane
