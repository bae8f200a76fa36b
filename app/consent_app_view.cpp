/*
 * Puts the given page on the themed backdrop and publishes the motion flag on this view, once in
 * the constructor and again after each signal from the motion notifier.
 */
#include "app/consent_app_view.h"

#include "core/di/provider.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_motion_controller.h"
#include "core/theme/app_text_preferences.h"
#include "core/theme/app_theme_surface.h"

#include <QVBoxLayout>

namespace verdane {

ConsentAppView::ConsentAppView(ProviderContainer& container, QWidget* page, QWidget* parent)
    : QWidget(parent), motion_(container.read(appElegantMotionProvider)) {
    setObjectName(QStringLiteral("privacy-notice-app"));
    AppElegantMotionScope::publish(this, motion_->state().enabled);
    // The platform gives no text-scale, bold-text or animation switches here.
    new AppTextPreferencesScope(this, container, AppMediaData{});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppThemeBackdrop(page, this));
    // With this view as the context object, Qt drops the connection when the view is destroyed, so
    // the lambda cannot run on a dead view.
    connect(motion_.get(), &StateNotifierBase::stateChanged, this,
            [this] { AppElegantMotionScope::publish(this, motion_->state().enabled); });
}

}  // namespace verdane
