/*
 * Lays out a fixed-height toolbar row and, beneath it, an optional tab bar. The route in the
 * parameters decides at construction whether the left slot holds a back and refresh pair or the
 * refresh button alone; the title takes the remaining width and the actions follow it. The same
 * parameters later give the height that sizeHint() reports to the page's layout.
 */
#include "core/widgets/app_refresh_app_bar.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/desktop_back_refresh_leading.h"
#include "core/widgets/network_status_title.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

#include <limits>

namespace verdane {

AppRefreshAppBar::AppRefreshAppBar(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("app-refresh-app-bar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QWidget(this);
    toolbar->setFixedHeight(toolbarHeight);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);
    if (canGoBack()) {
        // A copy, so the button's callback does not depend on this bar; an empty function makes
        // the back press do nothing.
        auto close = params_.route->maybeClose;
        leading_ = new DesktopBackRefreshLeading([close] { if (close) close(); }, params_.refresh, params_.refreshTooltip, toolbar);
        leading_->setFixedWidth(backLeadingWidth);
    } else {
        auto* holder = new QWidget(toolbar);
        auto* centre = new QHBoxLayout(holder);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(new DesktopRefreshButton(params_.refresh, params_.refreshTooltip, holder), 0, Qt::AlignCenter);
        leading_ = holder;
        leading_->setFixedWidth(defaultLeadingWidth);
    }
    row->addWidget(leading_);

    auto* label = new QLabel(params_.title);
    label->setObjectName(QStringLiteral("app-refresh-app-bar-title"));
    setAppTextStyle(label, AppTextStyle::titleLarge, {.weight = AppTheme::of(parent)->appBarTitleWeight});
    row->addSpacing(8);
    row->addWidget(new NetworkStatusTitle(label, toolbar), 1);
    for (QWidget* action : params_.actions) {
        row->addWidget(action);
    }
    column->addWidget(toolbar);
    if (params_.tabBar) {
        column->addWidget(params_.tabBar);
    }
    // Fixed makes layouts keep the height of sizeHint(): 56 without tabs, 104 with a tab bar that
    // asks for 48.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Without a route, or with one that does not offer it, the page gets no back button.
bool AppRefreshAppBar::canGoBack() const { return params_.route && params_.route->offersDismissal; }

int AppRefreshAppBar::preferredHeight() const {
    return toolbarHeight + (params_.tabBar ? params_.tabBar->sizeHint().height() : 0);
}

QSize AppRefreshAppBar::sizeHint() const {
    // Unbounded width: the bar takes whatever its page gives it.
    return {QWidget::sizeHint().width(), preferredHeight()};
}

}  // namespace verdane
