#pragma once
// The painted face of a paged list's item rows: instead of a widget per row,
// the owner sizes and paints each row from its item with QPainter and is told
// when a row is activated (clicked, tapped, or Enter/Space on the current row).
#include <QRect>

#include <any>
#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace verdane {

// What one row is painted with: its place in the list's viewport, the list
// (for AppTheme::of, its font and locale) and the pointer and keyboard state.
struct PagedListRowState {
    QRect rect;
    const QWidget* list = nullptr;
    bool hovered = false;
    bool pressed = false;
    bool current = false;  // the keyboard's row while the list has the focus
};

struct PagedListPainter {
    // The row's height at `width` (the viewport's, without the list's padding).
    std::function<int(const std::any& item, int width, const QWidget* list)> height;
    std::function<void(QPainter& painter, const std::any& item, const PagedListRowState& row)> paint;
    // `at` is the click in row coordinates; none for a keyboard activation. May be empty.
    std::function<void(const std::any& item, std::optional<QPoint> at)> activate;

    explicit operator bool() const { return bool(height) && bool(paint); }
};

}  // namespace verdane
