#pragma once
// The small views the calendar screens share: the row of equal-width section
// buttons, the tinted icon square at the start of a tile, and the tappable
// tile with icon, title, subtitle and optional trailing controls.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace verdane {

class AppSelectionButton;
class CalendarColumnGrid;
class PracticeCardSurface;

class CalendarSectionTabs : public QWidget {
    Q_OBJECT
public:
    // Buttons are named prefix + "-" + position.
    CalendarSectionTabs(QStringList labels, int selected, std::function<void(int)> onSelect, QString keyPrefix,
                        QWidget* parent = nullptr);
    // The width of every tab: the widest label plus 42, at least 88.
    int tabWidth() const;
    QList<AppSelectionButton*> buttons() const { return buttons_; }

private:
    QStringList labels_;
    QList<AppSelectionButton*> buttons_;
    CalendarColumnGrid* grid_ = nullptr;
};

// A 40 x 40 square in the primary colour at 10 % with the glyph at 21.
QWidget* calendarLeadingIcon(char32_t glyph, const QWidget* context);
// The glyph alone at `size` in `color`.
QLabel* calendarGlyph(char32_t glyph, const QColor& color, int size);

class CalendarNavigationTile : public QWidget {
    Q_OBJECT
public:
    struct Params {
        char32_t glyph = 0;
        QString title;
        std::optional<QString> subtitle;
        std::function<void()> onTap;  // absent: inert and without a chevron
        QWidget* trailing = nullptr;
        bool compact = false;
    };
    explicit CalendarNavigationTile(Params params, QWidget* parent = nullptr);

    PracticeCardSurface* card() const { return card_; }
    // Whether the trailing view stands in the first line (the tile is at least 640 wide).
    bool trailingInline() const;
    bool showsChevron() const;
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    Params params_;
    PracticeCardSurface* card_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* chevron_ = nullptr;
    QWidget* inlineSlot_ = nullptr;
    QWidget* belowSlot_ = nullptr;
};

}  // namespace verdane
