/*
 * Each candidate is compared with the markers already kept, so the outcome depends on candidate
 * order; placement is separate arithmetic that fits triangle and label into the box.
 */
#include "features/goals/presentation/widgets/goal_timeline_markers.h"

#include <algorithm>
#include <cmath>

namespace verdane {

std::vector<TimeMarkerData> decrowdTimeMarkers(const std::vector<TimeMarkerData>& candidates) {
    std::vector<TimeMarkerData> kept;
    // Taken by copy, so a move to a midpoint carries into the comparisons with the remaining kept
    // markers.
    for (TimeMarkerData marker : candidates) {
        bool settled = false;
        for (TimeMarkerData& other : kept) {
            const double distance = std::abs(marker.position - other.position);
            if (distance < 5 && marker.labelBelow == other.labelBelow) {
                if (marker.priority > other.priority) {
                    // The winner takes over the loser's slot; on equal priority the earlier marker
                    // stays.
                    other = marker;
                }
                settled = true;
                break;
            }
            if (distance < 3) {
                const double midpoint = (marker.position + other.position) / 2;
                other.position = midpoint;
                marker.position = midpoint;
            }
        }
        if (!settled) {
            kept.push_back(marker);
        }
    }
    return kept;
}

QString milestoneMarkerText(const QString& content) {
    return content.size() > 10 ? content.left(10) + QStringLiteral("...") : content;
}

TimeMarkerPlacement placeTimeMarker(double position, double measuredLabelWidth, double width) {
    TimeMarkerPlacement placement;
    double triangle = position - 4;
    if (triangle < 0) {
        triangle = 0;
    } else if (triangle + 8 > width) {
        triangle = width - 8;
    }
    placement.triangleLeft = triangle;
    placement.labelWidth = std::clamp(std::ceil(measuredLabelWidth) + 8, 0.0, std::max(0.0, width));
    // Position 98, label 30 and width 100 give triangle 92, label width 38 and a left edge of 77,
    // clamped to 62. The inner max keeps the upper bound from falling below 0, which std::clamp
    // does not allow.
    placement.labelLeft =
        std::clamp(triangle + 4 - placement.labelWidth / 2, 0.0, std::max(0.0, width - placement.labelWidth));
    return placement;
}

}  // namespace verdane
