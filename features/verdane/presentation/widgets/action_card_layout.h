#pragma once
// Where each part of an action card goes, computed from its texts and font
// alone, so that the card paints itself in one widget. The sizes follow what
// Qt's box layouts and labels give the same parts: title and description wrap
// like word-wrapped labels (the description at most two lines), the header
// holds the title, the unread dot and the rank chip at its top, the
// commitment status follows, and the footer (seed chips over the time on the
// left, the preview frames at the bottom right) sits at the bottom; a taller
// card keeps its extra height between them.
#include "core/widgets/controls/app_association_chip.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <utility>

namespace verdane {

struct ActionCardChip {
    QString label;
    AppColorSwatch swatch;
    bool custom = false;
};

// What a card shows, in the words and colours it shows them.
struct ActionCardContent {
    QString title;
    QString description;  // empty: no description line
    bool unreadDot = false;
    QString rankLetter;  // empty: no rank chip
    QColor rankColor;
    QString status;  // the first commitment's status; empty: none
    QColor statusColor;
    QList<ActionCardChip> chips;
    QString time;
    int frames = 0;  // preview frames in the footer, 0 to 3
};

struct ActionCardGeometry {
    QRect title, dot, rank, description, status, chips, time, preview;
    QList<QRect> frames;
};

class ActionCardLayout {
public:
    static constexpr int frameSide = 42;
    static constexpr QMargins margins{14, 12, 14, 12};

    ActionCardLayout(ActionCardContent content, const QFont& font);

    const ActionCardContent& content() const { return content_; }
    QFont titleFont() const;
    QFont rankFont() const;
    QFont chipFont() const;
    const QFont& font() const { return font_; }
    // The width the seed chips need side by side.
    int chipsWidth() const;

    QSize sizeHint() const;
    QSize minimumSizeHint() const;
    int heightForWidth(int width) const;
    ActionCardGeometry place(QSize size) const;

private:
    struct Box {
        QSize min, hint;
    };
    Box header() const;
    Box description() const;
    Box status() const;
    Box footer() const;
    Box left() const;
    int previewWidth() const;
    int titleWidth(int headerWidth) const;
    int headerHeight(int width) const;
    int descriptionHeight(int width) const;
    int chipHeight() const;

    ActionCardContent content_;
    QFont font_;
    QFontMetrics metrics_, titleMetrics_;
    // Measured once: a list asks for the hints and the height of a width many times.
    mutable std::optional<Box> header_, footer_;
    mutable std::optional<std::pair<int, int>> headerHeight_, heightForWidth_;  // width, height
};

}  // namespace verdane
