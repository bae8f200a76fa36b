#include "core/navigation/router_view.h"

#include "core/navigation/app_router.h"

#include <QLabel>
#include <QStackedLayout>
#include <QStackedWidget>

namespace verdane {

RouterView::RouterView(AppRouter& router, QWidget* parent) : QWidget(parent), router_(router) {
    layout_ = new QStackedLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&router_, &AppRouter::changed, this, &RouterView::sync);
    sync();
}

QWidget* RouterView::currentPage() const {
    return pages_.empty() ? nullptr : pages_.back().widget.data();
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
        shell.content = new QStackedWidget;
        const auto& node = std::get<ShellRoute>(router_.config().routes[index]);
        shell.scaffold = node.builder(shell.content);
        layout_->addWidget(shell.scaffold);
    }
    return shell;
}

void RouterView::sync() {
    const auto& stack = router_.stack();
    std::vector<Page> next;
    for (size_t i = 0; i < stack.size(); ++i) {
        const QString key = stack[i].state.pageKey();
        if (i < pages_.size() && pages_[i].pageKey == key && pages_[i].widget) {
            next.push_back(pages_[i]);
            pages_[i].widget = nullptr;
        } else {
            next.push_back({key, buildPage(stack[i])});
        }
    }
    for (Page& old : pages_) {
        if (old.widget) {
            old.widget->hide();
            old.widget->deleteLater();
        }
    }
    pages_ = std::move(next);

    const RouteMatch& top = stack.back();
    QWidget* page = pages_.back().widget;
    for (size_t i = 0; i < stack.size(); ++i) {
        QWidget* widget = pages_[i].widget;
        const int shellIndex = stack[i].matched() ? stack[i].shellIndex : -1;
        if (shellIndex >= 0) {
            Shell& shell = shellFor(shellIndex);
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
        layout_->setCurrentWidget(shell.scaffold);
    } else {
        layout_->setCurrentWidget(page);
    }
    for (auto it = shells_.begin(); it != shells_.end();) {
        bool used = false;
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
