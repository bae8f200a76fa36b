#pragma once
// The routed application: publishes the motion flag and text preferences to
// every page (animations disabled below while motion is off), holds the
// Escape back shortcut, the dialog-interaction tracker, the backdrop, the
// display-mode scope and the app-wide coordinators around the routed content.
#include "core/navigation/desktop_back_shortcut.h"

#include <QWidget>

#include <memory>

namespace verdane {

class AppElegantMotionController;
class AppTextPreferencesScope;
class ProviderContainer;

class RoutedAppView : public QWidget {
    Q_OBJECT
public:
    RoutedAppView(ProviderContainer& container, DesktopBackRouter back, QWidget* content, QWidget* parent = nullptr);

private:
    void syncMotion();

    std::shared_ptr<AppElegantMotionController> motion_;
    AppTextPreferencesScope* textScope_ = nullptr;
    bool motionEnabled_;
};

}  // namespace verdane
