/*
 * Sets up what surrounds the routed content. The motion flag, text preferences, back shortcut and
 * dialog tracker belong to this view, while the coordinators wrap the content one inside another,
 * with the backdrop around them. All of it is built once in the constructor; after that only
 * syncMotion() does work here, passing a changed motion flag to both scopes.
 */
#include "app/routed_app_view.h"

#include "core/di/provider.h"
#include "core/layout/app_display_mode_scope.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_motion_controller.h"
#include "core/theme/app_text_preferences.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/auth/presentation/auth_session_coordinator.h"
#include "features/bootstrap/presentation/app_bootstrap_coordinator.h"
#include "features/foreground_sync/presentation/foreground_sync_coordinator.h"
#include "features/inspirations/presentation/inspiration_sync_coordinator.h"
#include "features/offline_records/presentation/offline_sync_coordinator.h"
#include "features/push/presentation/push_coordinator.h"
#include "features/reminders/presentation/reminder_coordinator.h"

#include <QVBoxLayout>

namespace verdane {

// motionEnabled_ is read through motion_, which works because motion_ is declared first in the
// class and so is initialised first. Swapping the two fields would use an empty pointer.
RoutedAppView::RoutedAppView(ProviderContainer& container, DesktopBackRouter back, QWidget* content, QWidget* parent)
    : QWidget(parent), motion_(container.read(appElegantMotionProvider)), motionEnabled_(motion_->state().enabled) {
    setObjectName(QStringLiteral("routed-app"));
    AppElegantMotionScope::publish(this, motionEnabled_);
    // The platform gives no text-scale, bold-text or animation switches here.
    textScope_ = new AppTextPreferencesScope(this, container, AppMediaData{});
    // The flag is reversed here: motion off means animations disabled.
    textScope_->setAnimationsDisabled(!motionEnabled_);
    // The lambda holds its own copy of the back router, as the parameter ends with the
    // constructor.
    new DesktopBackShortcut([back] { return handleDesktopBackNavigation(back); }, this);
    new AppDialogInteractionTracker(this);
    // The coordinators nest around the content, from the outside in: sign-in
    // sessions, then bootstrap, reminders, offline sync, push, foreground sync
    // and inspiration sync, each joining with its feature.
    auto* inspirationSync = new InspirationSyncCoordinator(container, content);
    // Each constructor takes the widget made just before it, so the code runs from the inside out,
    // the reverse of the order named above.
    auto* foregroundSync = new ForegroundSyncCoordinator(container, inspirationSync);
    auto* push = new PushCoordinator(container, foregroundSync);
    auto* offlineSync = new OfflineSyncCoordinator(container, push);
    auto* reminders = new ReminderCoordinator(container, offlineSync);
    auto* bootstrap = new AppBootstrapCoordinator(container, reminders);
    auto* sessions = new AuthSessionCoordinator(container, bootstrap);
    auto* backdrop = new AppThemeBackdrop(sessions, this);
    new AppDisplayModeScope(backdrop, container);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(backdrop);
    connect(motion_.get(), &StateNotifierBase::stateChanged, this, &RoutedAppView::syncMotion);
}

void RoutedAppView::syncMotion() {
    const bool enabled = motion_->state().enabled;
    // A signal that leaves the flag as it was stops here, so neither scope is set again for
    // nothing.
    if (enabled == motionEnabled_) {
        return;
    }
    motionEnabled_ = enabled;
    AppElegantMotionScope::publish(this, enabled);
    textScope_->setAnimationsDisabled(!enabled);
}

}  // namespace verdane
