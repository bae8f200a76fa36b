#include "app/app_main.h"

#include "app/app_root_view.h"
#include "app/app_start_values.h"
#include "core/di/provider.h"
#include "core/navigation/app_route_path.h"
#include "core/navigation/app_router.h"
#include "core/navigation/route_path_sync.h"
#include "core/navigation/router_view.h"
#include "core/platform/logging.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "core/theme/app_system_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include <memory>

namespace verdane {
namespace {

// What lives from the end of start-up to the end of the event loop.
struct RunningApp {
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<AppRootView> window;
};

RouterConfig appRoutes() {
    RouterConfig config;
    config.initialLocation = QStringLiteral("/");
    config.routes.push_back(GoRoute{QStringLiteral("/"), {}, [](const RouteState&) { return new QWidget; }});
    return config;
}

QSizeF screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QSizeF(screen->size()) : QSizeF(1280, 800);
}

QCoro::Task<> start(RunningApp& app) {
    std::shared_ptr<PreferencesStore> preferences;
    try {
        auto opening = PreferencesStore::open();
        preferences = co_await std::move(opening);
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Verdane"),
                              QStringLiteral("The settings file could not be read (%1): %2")
                                  .arg(PreferencesStore::defaultFilePath(), QString::fromUtf8(error.what())));
        QApplication::exit(1);
        co_return;
    }
    const AppStartValues values = AppStartValues::read(*preferences, screenSize());
    try {
        const auto theme = AppThemeFactory::build(values.preset);
        auto systemBars = AppSystemUi::initializeAndroid(theme->scheme.surface, theme->brightness);
        co_await std::move(systemBars);
    } catch (const std::exception& error) {
        qCDebug(lcApp).noquote() << "Unable to initialize Android system bars: " + QString::fromUtf8(error.what());
    }
    std::vector<ProviderOverride> overrides = values.overrides();
    overrides.push_back(sharedPreferencesProvider.overrideWithValue(preferences));
    app.container = std::make_unique<ProviderContainer>(std::move(overrides));
    app.router = std::make_unique<AppRouter>(appRoutes());
    new RoutePathSync(*app.router, app.container->read(currentAppRoutePathProvider), app.router.get());
    app.window = std::make_unique<AppRootView>(*app.container, desktopBackRouterOf(*app.router),
                                               new RouterView(*app.router));
    app.window->setWindowTitle(QStringLiteral("Verdane"));
    app.window->resize(1280, 800);
    app.window->show();
}

}  // namespace

int runApplication(QApplication& application) {
    application.setApplicationName(QStringLiteral("Verdane"));
    RunningApp app;
    start(app);
    const int code = application.exec();
    app.window.reset();
    app.router.reset();
    if (app.container) {
        app.container->dispose();
    }
    return code;
}

}  // namespace verdane
