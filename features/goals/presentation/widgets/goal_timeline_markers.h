#pragma once
// The labelled markers of a goal's timeline and how crowded markers give way:
// two markers on the same side of the track closer than 5 pixels keep only
// the one of higher priority; two on opposite sides closer than 3 pixels
// both move to their midpoint, one above and one below the track.
#include <QColor>
#include <QString>

#include <vector>

namespace verdane {

struct TimeMarkerData {
    double position = 0;  // the marker's horizontal centre in the timeline box
    bool labelBelow = false;
    QColor color;
    QString label;  // two lines
    int priority = 0;

    bool operator==(const TimeMarkerData&) const = default;
};

// The markers to draw, in drawing order, from the candidates in their order.
std::vector<TimeMarkerData> decrowdTimeMarkers(const std::vector<TimeMarkerData>& candidates);

// A milestone's content as its marker shows it: the first 10 UTF-16 units
// and "..." when it is longer.
QString milestoneMarkerText(const QString& content);

// Where a marker's triangle (8 wide) and label box go in a box `width` wide.
struct TimeMarkerPlacement {
    double triangleLeft = 0;
    double labelLeft = 0;
    double labelWidth = 0;
};
TimeMarkerPlacement placeTimeMarker(double position, double measuredLabelWidth, double width);

}  // namespace verdane
