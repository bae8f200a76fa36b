/*
 * Covers a host widget with a page and ends that state exactly once, however the route goes.
 * push() picks the host, remembers the focus and shows the route; close(), the local history entry
 * or the host's destruction ends it. historyEntry_ and announced_ record what is still to be
 * undone or reported.
 */
#include "core/widgets/dialogs/app_page_route.h"

#include "core/navigation/app_local_history.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <qcorosignal.h>

namespace verdane {
namespace {

// The router's page widget holding `inside`, or its window outside a router.
QWidget* hostOf(QWidget* inside) {
    RouterView* view = RouterView::of(inside);
    QWidget* page = nullptr;
    // The walk does not stop at the first match, so the outermost matching widget below the view
    // wins.
    for (QWidget* w = inside; view && w && w != view; w = w->parentWidget()) {
        if (view->pageIndexOf(w) >= 0) {
            page = w;
        }
    }
    return page ? page : inside->window();
}

}  // namespace

AppPageRoute::AppPageRoute(QWidget* host, QWidget* page) : QWidget(host), page_(page) {
    setObjectName(QStringLiteral("app-page-route"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    host->installEventFilter(this);
    setGeometry(host->rect());
    // The id is cleared before close() runs, so close() does not remove an entry that is already
    // being taken.
    historyEntry_ = AppLocalHistory::add([self = QPointer<AppPageRoute>(this)] {
        if (self) {
            self->historyEntry_ = 0;
            self->close();
        }
    });
}

AppPageRoute::~AppPageRoute() {
    if (historyEntry_) {
        AppLocalHistory::remove(historyEntry_);
    }
    // Reports a route destroyed with its host; after close() the flag is set and nothing more is
    // emitted.
    announceClosed();
}

AppPageRoute* AppPageRoute::push(QWidget* context, QWidget* page) {
    auto* route = new AppPageRoute(hostOf(context), page);
    // Must be read before the page takes the focus below, or the page itself would be remembered.
    route->opener_ = QApplication::focusWidget();
    route->raise();
    route->show();
    page->setFocus();
    return route;
}

AppPageRoute* AppPageRoute::of(const QWidget* inside) {
    for (const QWidget* w = inside; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<const AppPageRoute*>(w)) {
            return const_cast<AppPageRoute*>(route);
        }
    }
    return nullptr;
}

void AppPageRoute::close() {
    if (historyEntry_) {
        AppLocalHistory::remove(std::exchange(historyEntry_, 0));
    }
    hide();
    announceClosed();
    if (opener_) {
        opener_->setFocus();
    }
    // Deferred, because close() may be called from a handler of a widget inside this route.
    deleteLater();
}

void AppPageRoute::announceClosed() {
    if (!announced_) {
        announced_ = true;
        Q_EMIT closed();
    }
}

bool AppPageRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

// Without this fill the page below would show through wherever the pushed page paints nothing.
void AppPageRoute::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), AppTheme::of(this)->scheme.surface); }

QCoro::Task<> pushAppPage(QWidget* context, QWidget* page) {
    AppPageRoute* route = AppPageRoute::push(context, page);
    // The route may announce its end while it is being destroyed: the wait
    // ends from the event loop instead.
    QTimer gone;
    gone.setSingleShot(true);
    // The timer lives in the coroutine's frame, so the captured reference holds while it is
    // suspended, and the connection ends with the timer.
    QObject::connect(route, &AppPageRoute::closed, &gone, [&gone] { gone.start(0); });
    auto waiting = qCoro(&gone, &QTimer::timeout);
    co_await std::move(waiting);
}

}  // namespace verdane
