#include "core/theme/app_scope.h"

namespace verdane {

void notifyScopeChanged(QWidget* root, const char* key) {
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        AppScopeChangedEvent event(key);
        QCoreApplication::sendEvent(w, &event);
        w->update();
    }
}

bool hasScopeMarker(const QWidget* widget, const char* key) {
    return nearestScopeValue<bool>(widget, key).value_or(false);
}

void setScopeMarker(QWidget* widget, const char* key) {
    widget->setProperty(key, true);
}

}  // namespace verdane
