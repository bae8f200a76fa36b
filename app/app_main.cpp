#include "app/app_main.h"

#include <QApplication>
#include <QWidget>

namespace verdane {

int runApplication(QApplication& application) {
    application.setApplicationName(QStringLiteral("Verdane"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Verdane"));
    window.resize(1280, 800);
    window.show();
    return application.exec();
}

}  // namespace verdane
