// Process entry of the desktop client.
#include "app/app_main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Verdane"));
    QApplication::setApplicationName(QStringLiteral("Verdane"));
    return verdane::runApplication(application);
}
