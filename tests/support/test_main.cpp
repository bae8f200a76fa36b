// Test entry: a QApplication (offscreen in CI) around GoogleTest.
#include "core/widgets/ripples/app_button_ripples.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Views speak the language of their locale; tests that want another one set it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Standard buttons ripple as they do in the app.
    verdane::installAppButtonRipples();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
