#pragma once
// The settings pages in the app's route table and container, on a key-value
// store in a temporary folder whose writes the test can fail or hold. The
// window speaks English unless a test switches it.
#include "app/app_routes.h"
#include "core/di/provider.h"
#include "core/localization/locale_providers.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/storage/storage_providers.h"
#include "core/theme/app_preference_store.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_text_preferences.h"
#include "core/theme/app_theme_controller.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/preferences/application/personalization_providers.h"
#include "features/settings/application/settings_hooks.h"
#include "plugins/plugin_overrides.h"
#include "tests/support/async.h"
#include "tests/support/faulty_storage.h"
#include "tests/support/qt_printers.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {

class SettingsFixture : public ::testing::Test {
protected:
    void TearDown() override {
        window.reset();
        router.reset();
        if (container) {
            container->dispose();
        }
        container.reset();
    }

    // The container with the app's wiring of the settings and `extra` start values.
    ProviderContainer& open(std::vector<ProviderOverride> extra = {}) {
        std::vector<ProviderOverride> overrides{
            sharedPreferencesProvider.overrideWithValue(storage->preferences()),
            storageServiceProvider.overrideWithValue(storage),
            appPreferenceStoreProvider.overrideWithValue(AppPreferenceStore::over(storage)),
            initialLocaleProvider.overrideWithValue(std::make_shared<AppLocale>(AppLocale{QStringLiteral("en"), {}, {}})),
            urlLauncherProvider.overrideWithValue(std::make_shared<UrlLauncher>([this](const QUrl& url) {
                launched << url;
                return launcherAnswer;
            })),
        };
        for (auto wiring : {preferenceOverrides, pluginOverrides}) {
            for (ProviderOverride& value : wiring()) {
                overrides.push_back(std::move(value));
            }
        }
        for (ProviderOverride& value : extra) {
            overrides.push_back(std::move(value));
        }
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        return *container;
    }

    // The router at `location` in a shown window of `size`.
    void show(const QString& location, QSize size = {720, 900},
              AppThemePreset preset = AppThemePreset::classicLight) {
        if (!container) {
            open();
        }
        AppRouteInputs inputs;
        inputs.signedIn = [] { return true; };
        inputs.shell = [](QWidget* content) { return content; };
        router = std::make_unique<AppRouter>(appRouterConfig(std::move(inputs)));
        router->go(QStringLiteral("/verdane"));
        router->push(location);
        window = std::make_unique<QWidget>();
        window->setLocale(QLocale(QLocale::English));
        AppTheme::apply(window.get(), AppThemeFactory::build(preset));
        setAppProviderContainer(window.get(), container.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new RouterView(*router);
        layout->addWidget(new AppThemeBackdrop(view));
        // As the root view does: the window takes the chosen theme and text size at once.
        new AppTextPreferencesScope(window.get(), *container, AppMediaData{});
        container->read(appThemePresetProvider)->listen(window.get(), [this](const AppThemePreset& chosen) {
            AppTheme::apply(window.get(), AppThemeFactory::build(chosen));
        });
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }
    // Pushes `page` over the router's top page, as a settings page pushes its pages.
    void pushSettingsPageForTest(QWidget* page) {
        AppPageRoute::push(view->currentPage(), page);
        settle();
    }
    // Lets deferred rebuilds and deletions run.
    static void settle() { spinUntil([] { return false; }, 60); }

    template <typename T = QWidget>
    T* find(const QString& key) const {
        QList<T*> found;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (T* child : top->findChildren<T*>(key)) {
                if (child->isVisible()) {
                    found << child;
                }
            }
        }
        return found.isEmpty() ? nullptr : found.last();
    }
    void click(const QString& key) {
        QWidget* target = find(key);
        ASSERT_TRUE(target) << key.toStdString();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        settle();
    }
    // The snack bars shown in any window (a dialog shows its own).
    static QStringList snackBars() {
        // A dialog's window is a top-level window and a child of the app's window too.
        QSet<RefreshSnackBar*> bars;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* bar : top->findChildren<RefreshSnackBar*>()) {
                if (bar->isVisible()) {
                    bars.insert(bar);
                }
            }
        }
        QStringList texts;
        for (const auto* bar : bars) {
            texts << bar->text();
        }
        return texts;
    }
    // The page shown over the router's top page, if any.
    QWidget* pushedPage() const {
        const auto routes = window->findChildren<AppPageRoute*>();
        for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
            if ((*it)->isVisible()) {
                return (*it)->page();
            }
        }
        return nullptr;
    }

    std::shared_ptr<FaultyStorage> storage = std::make_shared<FaultyStorage>();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    RouterView* view = nullptr;
    QList<QUrl> launched;
    bool launcherAnswer = true;
};

}  // namespace verdane::test
