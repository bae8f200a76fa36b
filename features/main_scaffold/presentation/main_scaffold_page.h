#pragma once
// The frame around every signed-in page. It works out the current main
// section from the path and lays the page out compactly (section app bar with
// the drawer button, drag-select bottom bar) or, in the expanded landscape
// layout, beside the side navigation. A page that is not a section's root is
// shown alone in the compact layout.
#include "core/di/guard.h"
#include "features/main_scaffold/domain/main_destination.h"
#include "features/main_scaffold/presentation/drag_select_navigation_bar.h"
#include "features/main_scaffold/presentation/expanded_route_entrance.h"
#include "features/main_scaffold/presentation/expanded_side_navigation.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class AppRouter;
class ProviderContainer;
class ProviderSubscription;
struct SideNavigationItem;

class MainScaffoldPage : public QWidget {
    Q_OBJECT
public:
    enum class Layout { compact, expanded, bare };

    MainScaffoldPage(ProviderContainer& container, AppRouter& router, QWidget* child, QWidget* parent = nullptr);
    ~MainScaffoldPage() override;

    Layout layoutMode() const { return shown_ ? shown_->layout : Layout::bare; }
    QList<PageConfig> sections() const;
    // The section's name and what its feature adds to it.
    QString sectionTitle(MainDestination destination) const;
    int currentIndex() const { return shown_ ? shown_->index : 0; }
    ExpandedSideNavigation* sideNavigation() const { return sideNavigation_; }
    DragSelectNavigationBar* bottomBar() const { return bottomBar_; }
    bool drawerOpen() const { return drawer_ != nullptr; }

    // The one way a section is chosen: remember it and go to its root.
    void selectPage(int index);
    void openDrawer();
    void closeDrawer();
    // Opens a secondary entry of the side navigation from the current path.
    void openSecondaryRoute(const QString& target);
    // The refresh of the expanded layout's refresh button.
    QCoro::Task<> refreshDestination(MainDestination destination);
    static QCoro::Task<> refreshIfShown(Guard<MainScaffoldPage> page, MainDestination destination);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Shape {
        Layout layout = Layout::bare;
        bool practice = true;
        bool liquid = false;
        bool wide = false;
        bool sectionRoot = false;
        int index = 0;
        int sideHeightBand = 0;
        QSet<QString> menu;
        bool operator==(const Shape&) const = default;
    };
    Shape currentShape() const;
    void scheduleSync();
    void refreshTitle();
    void sync();
    void build(const Shape& shape);
    QWidget* buildCompact(const Shape& shape);
    QWidget* buildExpanded(const Shape& shape);
    QWidget* buildAppBar(const Shape& shape, bool expanded);
    struct SecondaryEntries {
        QList<SideNavigationItem> shown, hidden;
    };
    SecondaryEntries secondaryEntries(const QString& path);
    // The shown entries followed by the overflow entry when some are hidden.
    QList<SideNavigationItem> secondaryItems(const QString& path);
    QSet<QString> selectedIds(const QString& path) const;
    void showHiddenFeatureMenu(QList<SideNavigationItem> hidden);
    void updateInPlace(const Shape& shape);
    bool reduceMotion() const;
    QString path() const;

    ProviderContainer& container_;
    QPointer<AppRouter> router_;
    QPointer<QWidget> child_;
    std::optional<Shape> shown_;
    QPointer<QWidget> frame_;
    QPointer<ExpandedSideNavigation> sideNavigation_;
    QPointer<DragSelectNavigationBar> bottomBar_;
    QPointer<ExpandedRouteEntrance> entrance_;
    QPointer<QWidget> appBarHost_;
    QPointer<QWidget> drawer_;
    int drawerHistoryEntry_ = 0;
    bool syncScheduled_ = false;
    std::unique_ptr<ProviderSubscription> visibility_;
    // The sections whose title follows their feature (the goals filter).
    std::vector<std::unique_ptr<ProviderSubscription>> titleFollowers_;
};

}  // namespace verdane
