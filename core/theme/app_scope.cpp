/*
 * Tells a widget tree that a published value changed, and keeps markers and the dependency
 * container as properties that lookups find by climbing the parents. The container is held in a
 * QPointer, so a destroyed one reads as null.
 */
#include "core/theme/app_scope.h"

#include "core/di/provider.h"

#include <QApplication>
#include <QPointer>

namespace verdane {

void notifyScopeChanged(QWidget* root, const char* key) {
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // sendEvent returns after delivery, so an event on the stack suffices, and each widget has
        // handled the change before its repaint is queued.
        AppScopeChangedEvent event(key);
        QCoreApplication::sendEvent(w, &event);
        w->update();
    }
}

bool hasScopeMarker(const QWidget* widget, const char* key) {
    return nearestScopeValue<bool>(widget, key).value_or(false);
}

// Unlike setScopeValue this sends no change event.
void setScopeMarker(QWidget* widget, const char* key) { widget->setProperty(key, true); }

namespace {
constexpr const char* providerContainerKey = "verdaneProviderContainer";
}

void setAppProviderContainer(QWidget* root, ProviderContainer* container) {
    setScopeValue(root, providerContainerKey, QPointer<QObject>(container));
}

ProviderContainer* appProviderContainerOf(const QWidget* widget) {
    const auto container = nearestScopeValue<QPointer<QObject>>(widget, providerContainerKey);
    return container ? qobject_cast<ProviderContainer*>(container->data()) : nullptr;
}

ProviderContainer* publishedAppProviderContainer() {
    // The first window that yields a container wins.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (ProviderContainer* container = appProviderContainerOf(top)) {
            return container;
        }
    }
    return nullptr;
}

}  // namespace verdane
