#pragma once
// The application root: themes the whole window from the current preset,
// publishes the motion flag and text preferences to every page, and holds the
// Escape back shortcut, the dialog-interaction tracker and the backdrop around
// the routed content.
#include "core/navigation/desktop_back_shortcut.h"
#include "core/theme/app_theme.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace verdane {

class AppElegantMotionController;
class AppTextPreferencesScope;
class AppThemeController;
class ProviderContainer;

class AppRootView : public QWidget {
    Q_OBJECT
public:
    AppRootView(ProviderContainer& container, DesktopBackRouter back, QWidget* content, QWidget* parent = nullptr);

    AppThemePreset appliedPreset() const { return appliedPreset_; }
    // The fading picture of the previous theme while a theme change animates.
    QWidget* themeCrossFade() const { return crossFade_; }

private:
    void syncTheme();
    void syncMotion();

    std::shared_ptr<AppThemeController> theme_;
    std::shared_ptr<AppElegantMotionController> motion_;
    AppTextPreferencesScope* textScope_;
    AppThemePreset appliedPreset_;
    bool motionEnabled_;
    QPointer<QWidget> crossFade_;
};

}  // namespace verdane
