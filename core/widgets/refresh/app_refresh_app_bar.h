#pragma once
// A page's app bar: the network status title, a refresh button unless the
// page has nothing to refresh and, on a page that can go back, a back button
// before it.
#include "core/widgets/dialogs/app_bar_route.h"
#include "core/widgets/refresh/desktop_refresh_button.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSpacerItem;
class QTabBar;

namespace verdane {

class NetworkStatusTitle;

class AppRefreshAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = 56;
    static constexpr int backLeadingWidth = 104;
    static constexpr int defaultLeadingWidth = 56;

    struct Params {
        QString title;
        // None: the bar has no refresh button (a page with nothing to reload).
        DesktopRefreshButton::Refresh refresh;
        QString refreshTooltip;
        QList<QWidget*> actions;
        QTabBar* tabBar = nullptr;
        // The title stands in the middle of the whole bar rather than after the leading area.
        bool centreTitle = false;
        // Absent: the route around the bar once it is shown (appBarRouteOf).
        std::optional<AppBarRoute> route;
    };
    explicit AppRefreshAppBar(Params params, QWidget* parent = nullptr);

    bool canGoBack() const;
    // A page that follows the language retitles its bar.
    void setTitle(const QString& title);
    // Hidden: the title stands without the offline mark (a page that shows no online state yet).
    void setOfflineMarkShown(bool shown);
    // 56, plus the tab bar's preferred height when there is one.
    int preferredHeight() const;
    QWidget* leading() const { return leading_; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void placeLeading();
    void balanceCentredTitle();

    Params params_;
    std::optional<AppBarRoute> route_;
    QWidget* toolbar_ = nullptr;
    QWidget* leading_ = nullptr;
    QLabel* title_ = nullptr;
    NetworkStatusTitle* networkTitle_ = nullptr;
    QSpacerItem* balance_ = nullptr;  // with a centred title: as wide as the leading area less the actions
};

}  // namespace verdane
