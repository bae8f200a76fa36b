#pragma once
// The rank of an action record: 1 to 4, shown as "S", "A", "B", "C" in amber,
// blue, green and grey; any other value has no letter and is grey.
#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace verdane {

struct ActionRank {
    static QString letter(std::optional<int> rank);
    static QColor color(std::optional<int> rank);
    // The rank field's text: "评级" / "評級" / "Rank" without a rank, else the
    // letter with "级" / "級", or "Rank " and the letter.
    static QString fieldText(const QWidget* context, std::optional<int> rank);
};

// Where the rank picker puts its four squares: their side and how many stand
// in a row, for a screen width and the device's text scale.
struct ActionRankPickerLayout {
    int side = 70;
    int perRow = 4;
    int wrapWidth() const { return side * perRow + 12 * (perRow - 1); }

    static ActionRankPickerLayout compute(double screenWidth, double textScale);
};

}  // namespace verdane
