#pragma once
// The side navigation of the expanded landscape layout: the main sections,
// then Profile, Agent Center and Settings (hidden ones behind an overflow
// entry). Classic: a plain column of buttons; liquid glass: the entries on a
// glass panel over a sliding lens. When the window is too low for the
// entries, one scrolling list of plain buttons.
#include "features/main_scaffold/presentation/side_navigation_item.h"

#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>

namespace verdane {

class SideNavigationButton;
class SideNavigationItems;

struct ExpandedSideNavigationOptions {
    bool wide = false;
    bool liquid = false;
    int availableHeight = 0;
    QList<SideNavigationItem> mainItems;
    QList<SideNavigationItem> secondaryItems;  // with the overflow entry, if any
    std::function<void()> onBrandTap;
};

class ExpandedSideNavigation : public QWidget {
    Q_OBJECT
public:
    explicit ExpandedSideNavigation(ExpandedSideNavigationOptions options, QWidget* parent = nullptr);

    static int neededHeight(int mainEntries, bool wide, bool liquid);
    static int panelWidth(bool wide) { return wide ? 224 : 88; }

    enum class Arrangement { scrollingFallback, classic, liquid };
    Arrangement arrangement() const { return arrangement_; }
    bool hasBrandEntry() const { return brand_ != nullptr; }
    // Marks the entries of these ids as selected, in place.
    void setSelectedIds(const QSet<QString>& selected);
    SideNavigationItems* liquidItems() const { return liquidItems_; }

private:
    QWidget* classicColumn(const QList<SideNavigationItem>& items);
    SideNavigationButton* classicButton(const SideNavigationItem& item);
    SideNavigationButton* brandEntry();

    ExpandedSideNavigationOptions options_;
    Arrangement arrangement_;
    QMap<QString, SideNavigationButton*> classicButtons_;
    SideNavigationButton* brand_ = nullptr;
    SideNavigationItems* liquidItems_ = nullptr;
};

}  // namespace verdane
