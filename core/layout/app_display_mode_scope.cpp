/*
 * Links the display mode controller to a widget tree. Each controller state change is reduced to
 * one flag, which is published on the root widget when it differs from the last one, and views
 * read it back through the nearest scope. Platforms without mobile display modes get true.
 */
#include "core/layout/app_display_mode_scope.h"

#include "core/layout/app_display_mode.h"
#include "core/theme/app_scope.h"

#include <QGuiApplication>
#include <QWidget>

namespace verdane {

const char* const AppDisplayModeData::scopeKey = "verdaneAllowsExpandedLayout";

bool AppDisplayModeData::allowsExpandedLayoutOf(const QWidget* widget) {
    return nearestScopeValue<bool>(widget, scopeKey).value_or(true);
}

void AppDisplayModeData::publish(QWidget* root, bool allowsExpandedLayout) {
    setScopeValue(root, scopeKey, allowsExpandedLayout);
}

// The root is also the QObject parent, so this object is deleted with the widget it points to.
AppDisplayModeScope::AppDisplayModeScope(QWidget* root, ProviderContainer& container)
    : QObject(root),
      root_(root),
      controller_(container.read(appDisplayModeProvider)),
      supported_(*container.read(mobileDisplayModeSupportedProvider)) {
    connect(controller_.get(), &StateNotifierBase::stateChanged, this, &AppDisplayModeScope::publish);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppDisplayModeScope::onApplicationStateChanged);
    publish();
}

void AppDisplayModeScope::publish() {
    const bool allows = supported_ ? controller_->state().settings.tabletMode : true;
    // State also changes when only the saving flag flips, and this skips those. published_ lets
    // the first call through even when the flag equals its initial true.
    if (published_ && allows == allowsExpandedLayout_) {
        return;
    }
    published_ = true;
    allowsExpandedLayout_ = allows;
    AppDisplayModeData::publish(root_, allows);
}

void AppDisplayModeScope::onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && supported_) {
        controller_->reapply();
    }
}

}  // namespace verdane
