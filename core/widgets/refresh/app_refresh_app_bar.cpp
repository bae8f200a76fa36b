/*
 * Lays out a toolbar of leading area, title and actions, with an optional tab bar below. The
 * leading area depends on the route and the refresh action; as the route may be known only once
 * the bar is shown, showEvent looks it up and has the area rebuilt if going back became possible
 * or impossible. For a centred title, a spacer at the right end evens out the two sides and is
 * measured again after each such change.
 */
#include "core/widgets/refresh/app_refresh_app_bar.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/refresh/desktop_back_refresh_leading.h"
#include "core/widgets/feedback/network_status_title.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace verdane {

AppRefreshAppBar::AppRefreshAppBar(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("app-refresh-app-bar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolbar_ = new QWidget(this);
    auto* toolbar = toolbar_;
    toolbar->setFixedHeight(toolbarHeight);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);
    route_ = params_.route;
    // Comes before the title is added, because the first call appends to the row and so takes its
    // left end. Later calls swap the widget in that place.
    placeLeading();

    title_ = new QLabel(params_.title);
    title_->setObjectName(QStringLiteral("app-refresh-app-bar-title"));
    // The label has no parent yet, so the theme is read through the bar's parent.
    setAppTextStyle(title_, AppTextStyle::titleLarge, {.weight = AppTheme::of(parent)->appBarTitleWeight});
    row->addSpacing(8);
    networkTitle_ = new NetworkStatusTitle(title_, toolbar);
    if (params_.centreTitle) {
        row->addStretch(1);
        row->addWidget(networkTitle_);
        row->addStretch(1);
    } else {
        row->addWidget(networkTitle_, 1);
    }
    for (QWidget* action : params_.actions) {
        row->addWidget(action);
    }
    if (params_.centreTitle) {
        // The layout owns the spacer; balance_ only points to it, and stays null for a title that
        // is not centred.
        balance_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        row->addSpacerItem(balance_);
        balanceCentredTitle();
    }
    column->addWidget(toolbar);
    if (params_.tabBar) {
        column->addWidget(params_.tabBar);
    }
    // With a fixed vertical policy the height from sizeHint is the height the bar gets.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Picks one of three leading areas: a back control that also carries the refresh, a bare gap of 8,
// or a centred refresh button.
void AppRefreshAppBar::placeLeading() {
    QWidget* leading;
    if (canGoBack()) {
        // The callback is copied, so the control does not depend on route_ staying the same.
        auto close = route_->maybeClose;
        leading = new DesktopBackRefreshLeading(
            [close] {
                if (close)
                    close();
            },
            params_.refresh, params_.refreshTooltip, toolbar_);
        leading->setFixedWidth(params_.refresh ? backLeadingWidth : defaultLeadingWidth);
    } else if (!params_.refresh) {
        leading = new QWidget(toolbar_);
        leading->setFixedWidth(8);
    } else {
        leading = new QWidget(toolbar_);
        auto* centre = new QHBoxLayout(leading);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(new DesktopRefreshButton(params_.refresh, params_.refreshTooltip, leading), 0,
                          Qt::AlignCenter);
        leading->setFixedWidth(defaultLeadingWidth);
    }
    auto* row = static_cast<QHBoxLayout*>(toolbar_->layout());
    if (leading_) {
        // replaceWidget returns the old layout item, which the caller must delete. The old widget
        // is freed separately, once control is back in the event loop.
        delete row->replaceWidget(leading_, leading);
        leading_->deleteLater();
    } else {
        row->addWidget(leading);
    }
    leading_ = leading;
    balanceCentredTitle();
}

void AppRefreshAppBar::balanceCentredTitle() {
    // The constructor's first placeLeading gets here before the spacer exists.
    if (!balance_) {
        return;
    }
    // Both sides of the title as wide: the leading area and its gap against the
    // actions and the right margin.
    auto* row = static_cast<QHBoxLayout*>(toolbar_->layout());
    int trailing = row->contentsMargins().right();
    for (QWidget* action : params_.actions) {
        trailing += action->sizeHint().width();
    }
    // With a leading gap of 8 and no actions this is 8 + 8 - 8 = 8, which with the right margin
    // gives 16 on both sides. If the actions are wider than the leading side the spacer is 0, and
    // the title sits left of the centre.
    balance_->changeSize(std::max(0, leading_->minimumWidth() + 8 - trailing), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // A layout does not notice changeSize by itself.
    row->invalidate();
}

void AppRefreshAppBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The actions take the theme's size only once the bar is in its window.
    balanceCentredTitle();
    // A route given by the caller is kept and never looked up.
    if (params_.route) {
        return;
    }
    // The bar learns its route once it is placed in the page that shows it.
    const bool could = canGoBack();
    route_ = appBarRouteOf(this);
    // Showing the bar again keeps the same leading widget as long as the answer stays the same.
    if (canGoBack() != could) {
        placeLeading();
    }
}

void AppRefreshAppBar::setTitle(const QString& title) {
    params_.title = title;
    title_->setText(title);
}

void AppRefreshAppBar::setOfflineMarkShown(bool shown) { networkTitle_->setMarkShown(shown); }

bool AppRefreshAppBar::canGoBack() const { return route_ && route_->offersDismissal; }

int AppRefreshAppBar::preferredHeight() const {
    // Uses the tab bar's size hint, so the result holds before the first layout.
    return toolbarHeight + (params_.tabBar ? params_.tabBar->sizeHint().height() : 0);
}

QSize AppRefreshAppBar::sizeHint() const {
    // Unbounded width: the bar takes whatever its page gives it.
    return {QWidget::sizeHint().width(), preferredHeight()};
}

}  // namespace verdane
