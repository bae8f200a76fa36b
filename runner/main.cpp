// Process entry of the desktop client.
#include "app/app_main.h"
#include "runner/features_channel.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Verdane"));
    QApplication::setApplicationName(QStringLiteral("Verdane"));
    verdane::installFeaturesChannel();
    return verdane::runApplication(application);
}
