/*
 * Ties a pop guard to the stack position of the page that holds a widget. An installer object
 * owned by that widget watches its show and parent changes, looks up the position in the enclosing
 * RouterView and registers a guard with the router.
 */
#include "core/navigation/route_pop_guard.h"

#include "core/navigation/router_view.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace verdane {
namespace {

class RoutePopGuardInstaller : public QObject {
public:
    RoutePopGuardInstaller(QWidget* page, AppRouter::PopGuard mayPop)
        : QObject(page), page_(page), mayPop_(std::move(mayPop)) {
        page->installEventFilter(this);
        install();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A page being built has no RouterView above it yet, so the lookup is repeated on these
        // events.
        if (watched == page_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
            install();
        }
        return false;
    }

private:
    void install() {
        RouterView* view = RouterView::of(page_);
        const int index = view ? view->pageIndexOf(page_) : -1;
        if (index < 0 || (view == installedIn_ && index == installedAt_)) {
            return;
        }
        installedIn_ = view;
        installedAt_ = index;
        // The router keeps the guard and may outlive the widget; once the installer is gone, the
        // guard lets the page go.
        QPointer<RoutePopGuardInstaller> self(this);
        view->router().setPopGuard(index, [self] { return !self || self->mayPop_(); });
    }

    QWidget* page_;
    AppRouter::PopGuard mayPop_;
    QPointer<RouterView> installedIn_;
    int installedAt_ = -1;
};

}  // namespace

void guardRoutePop(QWidget* page, AppRouter::PopGuard mayPop) { new RoutePopGuardInstaller(page, std::move(mayPop)); }

}  // namespace verdane
