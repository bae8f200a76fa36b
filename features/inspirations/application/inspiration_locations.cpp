/*
 * Builds the discussion route on top of the inspiration route, so the inspiration's id is encoded
 * in one place.
 */
#include "features/inspirations/application/inspiration_locations.h"

#include "core/network/api/api_path_segment.h"

namespace verdane {

QString inspirationLocation(const QString& id) { return QStringLiteral("/inspirations/") + apiPathSegment(id); }

QString inspirationDiscussionLocation(const QString& id, const QString& conversationId) {
    // Ids "a" and "b" give "/inspirations/a/discussions/b".
    return inspirationLocation(id) + QStringLiteral("/discussions/") + apiPathSegment(conversationId);
}

}  // namespace verdane
