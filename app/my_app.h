#pragma once
// The application window. Until the current privacy notice is accepted it
// shows only the consent page; then the routed application. Both share the
// theme of the current preset (a change fades over 200 ms while motion is on)
// and the interface locale; the title is "Verdane" in every language.
#include "core/theme/app_theme.h"
#include "features/privacy/presentation/privacy_consent_page.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QStackedLayout;

namespace verdane {

class AppElegantMotionController;
class AppThemeController;
class LocaleNotifier;
class PrivacyConsentController;
class ProviderContainer;

class MyApp : public QWidget {
    Q_OBJECT
public:
    MyApp(ProviderContainer& container, LegalDocumentOpeners documents, QWidget* parent = nullptr);

    bool routed() const { return routed_; }
    QWidget* content() const { return content_; }
    AppThemePreset appliedPreset() const { return appliedPreset_; }
    // The fading picture of the previous theme while a theme change animates.
    QWidget* themeCrossFade() const { return crossFade_; }

private:
    void syncTheme();
    void syncLocale();
    void syncConsent();

    ProviderContainer& container_;
    LegalDocumentOpeners documents_;
    std::shared_ptr<AppThemeController> theme_;
    std::shared_ptr<AppElegantMotionController> motion_;
    std::shared_ptr<LocaleNotifier> locale_;
    std::shared_ptr<PrivacyConsentController> consent_;
    QStackedLayout* layout_ = nullptr;
    QPointer<QWidget> content_;
    AppThemePreset appliedPreset_;
    bool routed_ = false;
    QPointer<QWidget> crossFade_;
};

}  // namespace verdane
