#pragma once
// A page's app bar: the network status title, a refresh button and, on a
// page that can go back, a back button beside it.
#include "core/widgets/desktop_refresh_button.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QTabBar;

namespace verdane {

// What the page's route tells its app bar.
struct AppBarRoute {
    bool offersDismissal = false;       // the route wants the bar to offer going back
    std::function<void()> maybeClose;   // asks the route to close; it may refuse
};

class AppRefreshAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = 56;
    static constexpr int backLeadingWidth = 104;
    static constexpr int defaultLeadingWidth = 56;

    struct Params {
        QString title;
        DesktopRefreshButton::Refresh refresh;
        QString refreshTooltip;
        QList<QWidget*> actions;
        QTabBar* tabBar = nullptr;
        // No route: the page cannot go back.
        std::optional<AppBarRoute> route;
    };
    explicit AppRefreshAppBar(Params params, QWidget* parent = nullptr);

    bool canGoBack() const;
    // 56, plus the tab bar's preferred height when there is one.
    int preferredHeight() const;
    QWidget* leading() const { return leading_; }
    QSize sizeHint() const override;

private:
    Params params_;
    QWidget* leading_;
};

}  // namespace verdane
