#pragma once
// The bottom navigation bar of the compact layout. A press previews the
// destination under the pointer, dragging along the bar moves the preview,
// and the release chooses the destination under the release point, wherever
// the pointer has gone. Keyboard and accessibility users activate a
// destination directly. With `glass` a lens lies under the destinations,
// sticks to the pointer while pressed and glides to the chosen one.
#include "core/icons/verdane_icons.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace verdane {

class AppGlassSelectionLens;

struct NavigationDestination {
    VerdaneIcon icon;
    VerdaneIcon selectedIcon;
    QString label;
};

class DragSelectNavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 80;

    explicit DragSelectNavigationBar(QWidget* parent = nullptr);

    void setDestinations(QList<NavigationDestination> destinations);
    void setSelectedIndex(int index);
    void setAnimationDuration(std::chrono::milliseconds duration);
    void setGlass(bool glass);
    void setIndicatorColor(const QColor& color);
    // Every release of a tracked pointer and every keyboard or accessibility
    // activation, also of the selected destination.
    std::function<void(int)> onDestinationSelected;

    int selectedIndex() const { return selectedIndex_; }
    int displayedIndex() const { return previewIndex_.value_or(selectedIndex_); }
    std::optional<int> previewIndex() const { return previewIndex_; }
    bool tracking() const { return tracking_; }
    std::optional<int> hoveredIndex() const { return hoveredIndex_; }
    AppGlassSelectionLens* lens() const { return lens_; }

    // floor(x / width × count), clamped to the destinations.
    static int indexForLocalX(double x, double width, int count);
    // Where the lens rests for a bar of `size`: at the selected slot, or under
    // the pointer's x while one is tracked.
    static QRectF lensGeometry(QSizeF size, int count, int selectedIndex, std::optional<double> pointerX);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuildCells();
    void select(int index);
    void updatePreview(QPointF local);
    void cancelTracking();
    void setHovered(std::optional<int> index);
    void placeLens();
    QRectF cellRect(int index) const;

    QList<NavigationDestination> destinations_;
    QList<QWidget*> cells_;
    int selectedIndex_ = 0;
    std::chrono::milliseconds animationDuration_{200};
    bool glass_ = false;
    QColor indicatorColor_;
    bool tracking_ = false;
    std::optional<int> previewIndex_;
    std::optional<double> previewX_;
    std::optional<int> hoveredIndex_;
    AppGlassSelectionLens* lens_ = nullptr;
    QVariantAnimation* lensMotion_ = nullptr;
};

}  // namespace verdane
