/*
 * Starts the application, runs the event loop and then takes things down in order, returning the
 * loop's exit code.
 */
#include "app/app_main.h"

#include "app/app_start_up.h"
#include "app/my_app.h"
#include "core/di/provider.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

namespace verdane {
namespace {

QSizeF primaryDisplaySize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, start-up still gets a usable size.
    return screen ? QSizeF(screen->size()) : QSizeF(1280, 800);
}

}  // namespace

int runApplication(QApplication& application) {
    application.setApplicationName(QStringLiteral("Verdane"));
    RunningApp app;
    startApplication(app, {primaryDisplaySize, [](int code) { QCoreApplication::exit(code); }});
    const int code = application.exec();
    // The window goes before the container is disposed, because its widgets use the container's
    // providers.
    app.window.reset();
    if (app.container) {
        app.container->dispose();
    }
    return code;
}

}  // namespace verdane
