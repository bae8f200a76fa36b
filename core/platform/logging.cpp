/*
 * Defines the logging categories that the header declares, each with the dotted name that logging
 * rules match.
 */
#include "core/platform/logging.h"

namespace verdane {

// No severity is given here, so each category starts with all message types enabled, debug
// included, until a rule turns some off.
Q_LOGGING_CATEGORY(lcPlatform, "verdane.platform")
Q_LOGGING_CATEGORY(lcStorage, "verdane.storage")
Q_LOGGING_CATEGORY(lcDatabase, "verdane.database")
Q_LOGGING_CATEGORY(lcLocalization, "verdane.localization")
Q_LOGGING_CATEGORY(lcDiagnostics, "verdane.diagnostics")
Q_LOGGING_CATEGORY(lcNetwork, "verdane.network")
Q_LOGGING_CATEGORY(lcFile, "verdane.file")
Q_LOGGING_CATEGORY(lcTheme, "verdane.theme")
Q_LOGGING_CATEGORY(lcLayout, "verdane.layout")
Q_LOGGING_CATEGORY(lcNavigation, "verdane.navigation")
Q_LOGGING_CATEGORY(lcWidgets, "verdane.widgets")
Q_LOGGING_CATEGORY(lcAuth, "verdane.auth")
Q_LOGGING_CATEGORY(lcFeatures, "verdane.features")
Q_LOGGING_CATEGORY(lcApp, "verdane.app")

}  // namespace verdane
