/*
 * Lays an OfflineQueuePage over a whole window as a child widget, not as a window of its own.
 * Opening sizes the overlay to the window and gives it the focus; after that an event filter on
 * the window keeps both the same size. The page's back action and Escape both end in close(),
 * which deletes the overlay, so a pointer returned by the open function must not be used past
 * that.
 */
#include "features/offline_records/presentation/offline_queue_page_host.h"

#include "core/theme/app_theme.h"
#include "features/offline_records/presentation/offline_queue_page.h"

#include <QEvent>
#include <QPalette>
#include <QShortcut>
#include <QVBoxLayout>

namespace verdane {

OfflineQueuePageHost::OfflineQueuePageHost(ProviderContainer& container, QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("offline-queue-page-host"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::of(window)->scheme.surface);
    setPalette(palette);
    page_ = new OfflineQueuePage(container, {.onBack = [this] { close(); }}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, &OfflineQueuePageHost::close);
    window->installEventFilter(this);
    setGeometry(window->rect());
    raise();
    show();
    // The Escape shortcut answers only while the focus is on this widget or inside it, so the
    // overlay takes the focus as it opens.
    setFocus();
}

void OfflineQueuePageHost::close() {
    hide();
    // close() can be running inside the page's own back handler, so the deletion waits for the
    // event loop.
    deleteLater();
}

bool OfflineQueuePageHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

OfflineQueuePageHost* openOfflineQueuePage(QWidget* context, ProviderContainer& container) {
    return new OfflineQueuePageHost(container, context->window());
}

}  // namespace verdane
