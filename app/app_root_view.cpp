/*
 * Puts the theme, motion flag and text preferences on the root widget and keeps them in step with
 * their controllers. The constructor applies the current state first and connects to later changes
 * last. The sync methods compare the new state with the last applied one and stop if nothing
 * relevant changed. On a visible window with motion enabled, a theme change is covered by a
 * picture of the old look that fades away.
 */
#include "app/app_root_view.h"

#include "core/di/provider.h"
#include "core/layout/app_display_mode_scope.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/ripples/app_button_ripples.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_motion_controller.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_text_preferences.h"
#include "core/theme/app_theme_controller.h"
#include "core/theme/app_theme_surface.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace verdane {
namespace {

using namespace std::chrono_literals;

constexpr auto themeChangeDuration = 200ms;

// A picture of the window in the previous theme, fading out over the new one.
class ThemeCrossFade : public QWidget {
public:
    // The grab runs while this widget is still hidden, so the picture holds the window without the
    // overlay itself.
    explicit ThemeCrossFade(QWidget* root) : QWidget(root), picture_(root->grab()) {
        setObjectName(QStringLiteral("app-theme-cross-fade"));
        // Clicks go through to the real page during the fade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(root->rect());
        auto* fade = new QVariantAnimation(this);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(int(themeChangeDuration.count()));
        // Most of the fade happens early: halfway, at 100 ms, the curve has reached 0.875, so the
        // picture is down to an opacity of 0.125.
        fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            opacity_ = value.toDouble();
            update();
        });
        // The overlay removes itself, and the root's QPointer then becomes null.
        connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        raise();
        show();
        fade->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1.0;
};

}  // namespace

// The members are initialised in the order the header declares them. theme_ and motion_ must stay
// ahead of appliedPreset_ and motionEnabled_, which read their state.
AppRootView::AppRootView(ProviderContainer& container, DesktopBackRouter back, QWidget* content, QWidget* parent)
    : QWidget(parent),
      theme_(container.read(appThemePresetProvider)),
      motion_(container.read(appElegantMotionProvider)),
      appliedPreset_(theme_->state()),
      motionEnabled_(motion_->state().enabled) {
    // Set before the rest, so that the widgets created below can find the container through this
    // root.
    setAppProviderContainer(this, &container);
    // Standard buttons splash an ink ripple when pressed.
    installAppButtonRipples();
    AppTheme::apply(this, AppThemeFactory::build(appliedPreset_));
    AppElegantMotionScope::publish(this, motionEnabled_);
    // The platform gives no text-scale, bold-text or animation switches here.
    textScope_ = new AppTextPreferencesScope(this, container, AppMediaData{});
    textScope_->setAnimationsDisabled(!motionEnabled_);

    new DesktopBackShortcut([back] { return handleDesktopBackNavigation(back); }, this);
    new AppDialogInteractionTracker(this);
    auto* backdrop = new AppThemeBackdrop(content, this);
    new AppDisplayModeScope(backdrop, container);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(backdrop);

    connect(theme_.get(), &StateNotifierBase::stateChanged, this, &AppRootView::syncTheme);
    connect(motion_.get(), &StateNotifierBase::stateChanged, this, &AppRootView::syncMotion);
}

void AppRootView::syncTheme() {
    const AppThemePreset preset = theme_->state();
    // The controller's signal does not say what changed, so an equal preset ends here without
    // restyling the window.
    if (preset == appliedPreset_) {
        return;
    }
    appliedPreset_ = preset;
    if (motionEnabled_ && isVisible()) {
        // An overlay still fading from an earlier change goes first; otherwise it would be caught
        // in the new picture.
        delete crossFade_;
        crossFade_ = new ThemeCrossFade(this);
    }
    // Has to follow the grab above, or the picture would already show the new theme.
    AppTheme::apply(this, AppThemeFactory::build(preset));
}

void AppRootView::syncMotion() {
    const bool enabled = motion_->state().enabled;
    if (enabled == motionEnabled_) {
        return;
    }
    motionEnabled_ = enabled;
    AppElegantMotionScope::publish(this, enabled);
    // The text scope carries the inverse flag, so both must be updated together, as in the
    // constructor.
    textScope_->setAnimationsDisabled(!enabled);
}

}  // namespace verdane
