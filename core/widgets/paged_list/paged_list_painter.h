#pragma once
// The painted face of a paged list's item rows: instead of a widget per row,
// the owner sizes and paints each row from its item with QPainter and is told
// when a row is activated (clicked, tapped, or Enter/Space on the current row).
// A row may hold painted controls of its own (a menu button, a pin): its
// targets, which take the presses made on them instead of the row. What a
// row is read as by assistive technology comes from the owner too, asked for
// only when a reader asks, never while painting.
#include <QList>
#include <QRect>
#include <QString>

#include <any>
#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace verdane {

// A control painted on a row. A left click released on the target it was
// pressed on activates the target, not the row; the pointer over it shows its
// tool tip.
struct PagedListRowTarget {
    int id = 0;    // the owner's name for it, told back on activation and in the row's state
    QRect rect;    // in the list's viewport, as the row's
    QString toolTip;
    bool enabled = true;  // a disabled target takes its presses and does nothing
    bool menu = false;    // the row's menu: the menu key (or Shift+F10) on the current row activates it too
};

// What one row is painted with: its place in the list's viewport, the list
// (for AppTheme::of, its font and locale) and the pointer and keyboard state.
struct PagedListRowState {
    QRect rect;
    const QWidget* list = nullptr;
    bool hovered = false;
    bool pressed = false;  // the row itself, not one of its targets
    bool current = false;  // the keyboard's row while the list has the focus
    int hoveredTarget = -1;  // the id of the target under the pointer, or -1
    int pressedTarget = -1;  // the id of the target held pressed, or -1
};

struct PagedListPainter {
    // The row's height at `width` (the viewport's, without the list's padding).
    std::function<int(const std::any& item, int width, const QWidget* list)> height;
    std::function<void(QPainter& painter, const std::any& item, const PagedListRowState& row)> paint;
    // `at` is the click in row coordinates; none for a keyboard activation. May be empty.
    std::function<void(const std::any& item, std::optional<QPoint> at)> activate;
    // The row's targets at its place `row` (in the viewport). May be empty: rows without targets.
    std::function<QList<PagedListRowTarget>(const std::any& item, const QRect& row, const QWidget* list)> targets;
    // An enabled target was clicked (or the menu key reached the row's menu); `target.rect` is where it is now.
    std::function<void(const std::any& item, const PagedListRowTarget& target)> activateTarget;
    // What the row is read as (the words it paints, in the list's language). May be empty, or give
    // an empty text: the row is read as its item's key.
    std::function<QString(const std::any& item, const QWidget* list)> accessibleText;

    explicit operator bool() const { return bool(height) && bool(paint); }
};

}  // namespace verdane
