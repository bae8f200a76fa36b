#pragma once
// The logging categories of the application, one per area, all defined in
// logging.cpp. Code logs through its area's category (qCDebug(lcLayout) ...),
// never through bare qDebug, so that QT_LOGGING_RULES can turn an area up or
// down ("verdane.network.debug=true").
//
// What is logged is never a secret: no token, password, key, cookie,
// authorization header or protected value, and no text a user typed.
#include <QLoggingCategory>

namespace verdane {

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
Q_DECLARE_LOGGING_CATEGORY(lcLocalization)
Q_DECLARE_LOGGING_CATEGORY(lcDiagnostics)
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
Q_DECLARE_LOGGING_CATEGORY(lcFile)
Q_DECLARE_LOGGING_CATEGORY(lcTheme)
Q_DECLARE_LOGGING_CATEGORY(lcLayout)
Q_DECLARE_LOGGING_CATEGORY(lcNavigation)
Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcFeatures)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

}  // namespace verdane
