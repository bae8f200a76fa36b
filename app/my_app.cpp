/*
 * Builds the window and keeps its theme, locale and content in step with notifiers read from the
 * container. The constructor applies the current values first and connects the change signals
 * last. Each sync method compares the new value with the one in use and does nothing when they
 * agree, so a repeated signal rebuilds nothing. The motion flag has no connection here: it is read
 * at the moment a theme change decides whether to fade.
 */
#include "app/my_app.h"

#include "app/app_router_provider.h"
#include "app/consent_app_view.h"
#include "app/routed_app_view.h"
#include "core/di/provider.h"
#include "core/localization/locale_providers.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_motion_controller.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme_controller.h"
#include "core/widgets/ripples/app_button_ripples.h"
#include "features/privacy/application/privacy_providers.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVariantAnimation>

namespace verdane {
namespace {

using namespace std::chrono_literals;

constexpr auto themeChangeDuration = 200ms;

// A picture of the window in the previous theme, fading out over the new one.
class ThemeCrossFade : public QWidget {
public:
    // The picture is taken while this new child is still hidden, so it shows the root without the
    // overlay itself.
    explicit ThemeCrossFade(QWidget* root) : QWidget(root), picture_(root->grab()) {
        setObjectName(QStringLiteral("app-theme-cross-fade"));
        // Clicks pass through to the live widgets below while the fade runs.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(root->rect());
        auto* fade = new QVariantAnimation(this);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(int(themeChangeDuration.count()));
        // The opacity falls fast at first: after 100 of the 200 ms the curve stands at 1 - 0.5 *
        // 0.5 * 0.5 = 0.875, so the opacity is already 0.125.
        fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            opacity_ = value.toDouble();
            update();
        });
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

MyApp::MyApp(ProviderContainer& container, LegalDocumentOpeners documents, QWidget* parent)
    : QWidget(parent),
      container_(container),
      documents_(std::move(documents)),
      theme_(container.read(appThemePresetProvider)),
      motion_(container.read(appElegantMotionProvider)),
      locale_(container.read(localeProvider)),
      consent_(container.read(privacyConsentProvider)),
      appliedPreset_(theme_->state()) {
    setWindowTitle(QStringLiteral("Verdane"));
    // The container, theme and locale are set on the window before syncConsent() adds the first
    // page to it. The layout must exist by then too, as syncConsent() puts the page there.
    setAppProviderContainer(this, &container);
    // Standard buttons splash an ink ripple when pressed.
    installAppButtonRipples();
    AppTheme::apply(this, AppThemeFactory::build(appliedPreset_));
    syncLocale();
    layout_ = new QStackedLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    syncConsent();
    connect(theme_.get(), &StateNotifierBase::stateChanged, this, &MyApp::syncTheme);
    connect(locale_.get(), &StateNotifierBase::stateChanged, this, &MyApp::syncLocale);
    connect(consent_.get(), &StateNotifierBase::stateChanged, this, &MyApp::syncConsent);
}

void MyApp::syncLocale() {
    const QLocale locale = locale_->state().toQLocale();
    if (locale != this->locale()) {
        setLocale(locale);
    }
}

void MyApp::syncConsent() {
    const bool accepted = consent_->state();
    // On the first call content_ is null, so a page is built even when consent is false and equals
    // the initial routed_.
    if (content_ && accepted == routed_) {
        return;
    }
    routed_ = accepted;
    QWidget* next = nullptr;
    if (accepted) {
        auto router = container_.read(goRouterProvider);
        next = new RoutedAppView(container_, desktopBackRouterOf(*router), new RouterView(*router));
    } else {
        next = new ConsentAppView(container_, new PrivacyConsentPage(consent_, documents_));
    }
    if (content_) {
        content_->hide();
        // The deletion waits for the event loop, because this call may come from inside a handler
        // of the page being replaced.
        content_->deleteLater();
    }
    content_ = next;
    layout_->addWidget(next);
    layout_->setCurrentWidget(next);
}

void MyApp::syncTheme() {
    const AppThemePreset preset = theme_->state();
    if (preset == appliedPreset_) {
        return;
    }
    appliedPreset_ = preset;
    if (motion_->state().enabled && isVisible()) {
        // A change during a running fade removes the old overlay first, or the new picture would
        // include it half faded.
        delete crossFade_;
        // The picture has to be taken before the new theme is applied below; afterwards it would
        // show the new look and nothing would fade.
        crossFade_ = new ThemeCrossFade(this);
    }
    AppTheme::apply(this, AppThemeFactory::build(preset));
}

}  // namespace verdane
