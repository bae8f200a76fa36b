/*
 * Turns the router's stack into widgets. sync() runs at construction and after each router change:
 * it pictures the old view, reuses or builds pages, places them in the layout or in their shell,
 * lays modal pages on top, starts the transition and drops unused shells. pages_ mirrors the stack
 * index by index, so the result of pageIndexOf() can be passed to AppRouter::setPopGuard().
 */
#include "core/navigation/router_view.h"

#include "core/navigation/app_router.h"
#include "core/navigation/modal_route_page.h"
#include "core/navigation/page_transition.h"
#include "core/navigation/page_transition_rule.h"

#include <QLabel>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStackedWidget>

namespace verdane {

RouterView::RouterView(AppRouter& router, QWidget* parent) : QWidget(parent), router_(router) {
    layout_ = new QStackedLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&router_, &AppRouter::changed, this, &RouterView::sync);
    sync();
}

QWidget* RouterView::currentPage() const { return pages_.empty() ? nullptr : pages_.back().widget.data(); }

RouterView* RouterView::of(const QWidget* inside) {
    for (const QWidget* w = inside; w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<const RouterView*>(w)) {
            return const_cast<RouterView*>(view);
        }
    }
    return nullptr;
}

int RouterView::pageIndexOf(const QWidget* inside) const {
    for (size_t i = 0; i < pages_.size(); ++i) {
        const QWidget* page = pages_[i].widget;
        // isAncestorOf() does not count the widget itself, hence the separate comparison.
        if (page && (page == inside || page->isAncestorOf(inside))) {
            return int(i);
        }
    }
    return -1;
}

QWidget* RouterView::buildPage(const RouteMatch& match) {
    if (match.matched()) {
        return match.route->builder(match.state);
    }
    if (router_.config().errorBuilder) {
        return router_.config().errorBuilder(match.state);
    }
    auto* label = new QLabel(match.error);
    label->setObjectName(QStringLiteral("router-error-page"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

RouterView::Shell& RouterView::shellFor(int index) {
    Shell& shell = shells_[index];
    if (!shell.scaffold) {
        // The content has no parent yet; the shell's builder has to place it inside the scaffold
        // it returns.
        shell.content = new QStackedWidget;
        const auto& node = std::get<ShellRoute>(router_.config().routes[index]);
        shell.scaffold = node.builder(shell.content);
        layout_->addWidget(shell.scaffold);
    }
    return shell;
}

void RouterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const Page& page : pages_) {
        // Modal overlays are not managed by the layout, so they have to follow the view's size by
        // hand.
        if (page.widget && page.widget->parentWidget() == this && ModalRoutePage::is(page.widget)) {
            page.widget->setGeometry(rect());
        }
    }
}

void RouterView::sync() {
    const auto& stack = router_.stack();
    // The page leaving the top, and a picture of what shows now, for the transition.
    const QWidget* leavingTop = currentPage();
    const size_t leavingDepth = pages_.size();
    const int arrivingShell = stack.back().matched() ? stack.back().shellIndex : -1;
    // Inside one shell only its content area changes; otherwise the whole view.
    const bool sameShell = arrivingShell >= 0 && arrivingShell == shownShell_ && shells_.count(arrivingShell);
    // The top page stays when the stack keeps its depth and its top key.
    const bool topChanges = pages_.size() != stack.size() || pages_.back().pageKey != stack.back().state.pageKey();
    QPixmap leavingPicture;
    // The picture must be taken before any page is hidden or swapped, and grabbing is skipped
    // where no transition could run.
    if (leavingTop && topChanges && isVisible() && PageTransition::runsOver(this)) {
        leavingPicture = sameShell ? shells_[arrivingShell].content->grab() : grab();
    }
    std::vector<Page> next;
    for (size_t i = 0; i < stack.size(); ++i) {
        const QString key = stack[i].state.pageKey();
        // A page is reused only at the same position with the same key. Replacing "/b" by "/c"
        // over "/a" keeps the widget of "/a" and builds "/c". As the key is the location, a new
        // extra value alone does not rebuild a page.
        if (i < pages_.size() && pages_[i].pageKey == key && pages_[i].widget) {
            next.push_back(pages_[i]);
            // Clearing the pointer marks the widget as taken over, so the loop below removes only
            // those left behind.
            pages_[i].widget = nullptr;
        } else {
            next.push_back({key, buildPage(stack[i])});
        }
    }
    for (Page& old : pages_) {
        if (old.widget) {
            old.widget->hide();
            // Deletion has to wait, since leavingTop is still read further down and the change may
            // have been started from within that page.
            old.widget->deleteLater();
        }
    }
    pages_ = std::move(next);

    // Modal pages on top lie over the page below them, which stays the shown page of the stack.
    size_t shown = pages_.size() - 1;
    // For a page with two modals over it, shown ends at 0. A modal page at the bottom of the stack
    // has nothing to lie over and is shown as an ordinary page.
    while (shown > 0 && ModalRoutePage::is(pages_[shown].widget)) {
        --shown;
    }
    const RouteMatch& top = stack[shown];
    QWidget* page = pages_[shown].widget;
    for (size_t i = 0; i < stack.size(); ++i) {
        QWidget* widget = pages_[i].widget;
        if (i > shown) {
            continue;
        }
        // A route without a page keeps its shellIndex although it is unmatched, so matched() is
        // checked first and the error page lands outside the shell.
        const int shellIndex = stack[i].matched() ? stack[i].shellIndex : -1;
        if (shellIndex >= 0) {
            Shell& shell = shellFor(shellIndex);
            // Covered pages get their place too, and a reused page is already there and must not
            // be added twice.
            if (shell.content->indexOf(widget) < 0) {
                shell.content->addWidget(widget);
            }
        } else if (layout_->indexOf(widget) < 0) {
            layout_->addWidget(widget);
        }
    }
    const int topShell = top.matched() ? top.shellIndex : -1;
    if (topShell >= 0) {
        Shell& shell = shellFor(topShell);
        shell.content->setCurrentWidget(page);
        // Both levels have to switch: the shell's content to the page, and the view's layout to
        // the scaffold around it.
        layout_->setCurrentWidget(shell.scaffold);
    } else {
        layout_->setCurrentWidget(page);
    }
    shownShell_ = topShell;
    for (size_t i = shown + 1; i < pages_.size(); ++i) {
        QWidget* overlay = pages_[i].widget;
        if (overlay->parentWidget() != this) {
            overlay->setParent(this);
        }
        overlay->setGeometry(rect());
        // setParent() hides a widget, so it has to be shown again. Raising in stack order leaves
        // the last modal on top.
        overlay->show();
        overlay->raise();
    }
    // Only the depth decides: a go() from three pages to one runs backwards, while a replace()
    // keeps the depth and runs forwards.
    const bool backwards = pages_.size() < leavingDepth;
    // No transition runs when a modal page leaves the top or lies over the shown page.
    const bool modalMoves = ModalRoutePage::is(leavingTop) || pages_.size() - 1 > shown;
    // A page's own rule decides its arrival, and its departure when it is popped.
    if (!leavingPicture.isNull() && !modalMoves && page != leavingTop &&
        PageTransitionRule::animates(backwards ? leavingTop : page)) {
        // This has to be the area pictured above. The two agree because modalMoves rules out
        // overlays here, so the shown page is the top of the stack and topShell equals
        // arrivingShell.
        QWidget* area = sameShell ? static_cast<QWidget*>(shells_[topShell].content.data()) : this;
        QWidget* arriving = sameShell ? page : layout_->currentWidget();
        const auto direction = backwards ? PageTransition::Direction::backwards : PageTransition::Direction::forwards;
        PageTransition::start(area, std::move(leavingPicture), arriving, direction);
    }
    for (auto it = shells_.begin(); it != shells_.end();) {
        bool used = false;
        // The whole stack is searched, not just the shown page: a shell page covered by a plain
        // one still needs its scaffold, and its state would be lost with it.
        for (const RouteMatch& match : stack) {
            used = used || (match.matched() && match.shellIndex == it->first);
        }
        if (!used && it->second.scaffold) {
            it->second.scaffold->deleteLater();
            it = shells_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace verdane
