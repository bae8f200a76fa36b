#pragma once
// The entries of the liquid-glass side navigation over a glass lens. The lens
// slides to the highlighted entry and, while a pointer is held, follows it:
// press on one entry, drag across the list and release on another to open it.
#include "features/main_scaffold/presentation/side_navigation_item.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace verdane {

class AppGlassSelectionLens;
class SideNavigationButton;

class SideNavigationItems : public QWidget {
    Q_OBJECT
public:
    SideNavigationItems(bool wide, QList<SideNavigationItem> mainItems, QList<SideNavigationItem> secondaryItems,
                        QWidget* parent = nullptr);

    // New selection flags for the same entries; a pending entry that became
    // the selected one is let go.
    void setSelectedIds(const QSet<QString>& selected);

    QString highlightedId() const;
    std::optional<QString> pendingId() const { return pendingId_; }
    bool tracking() const { return tracking_; }
    AppGlassSelectionLens* lens() const { return lens_; }
    // The lens's place in this view's coordinates: (top, height), or nothing.
    std::optional<std::pair<double, double>> indicatorGeometry() const;
    SideNavigationButton* button(const QString& id) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Geometry {
        double centerY, height, top;
        const SideNavigationItem* item;
    };
    QList<Geometry> visibleItemGeometries() const;
    const SideNavigationItem* itemAt(QPointF local) const;
    const SideNavigationItem* nearestVisibleItem(QPointF local) const;
    const SideNavigationItem* selectedItem() const;
    bool isSecondary(const SideNavigationItem* item) const;
    QRectF boxRect(const QString& id) const;
    void refreshLook();
    void scheduleGeometryRefresh();
    void clearTracking();

    bool wide_;
    QList<SideNavigationItem> items_;  // main entries first
    qsizetype mainCount_;
    QMap<QString, QWidget*> boxes_;
    QMap<QString, SideNavigationButton*> buttons_;
    QScrollArea* scroll_ = nullptr;
    AppGlassSelectionLens* lens_ = nullptr;
    QVariantAnimation* lensMotion_ = nullptr;
    bool geometryRefreshScheduled_ = false;

    bool tracking_ = false;
    bool mouse_ = false;
    QPointF downPosition_;
    std::optional<double> dragY_;
    bool dragging_ = false;
    std::optional<QString> pendingId_;
    std::optional<QString> touchTapId_;
};

}  // namespace verdane
