#pragma once
// How the settings pages move on: routes onto the router's stack, plain pages
// pushed over the page that opens them.
#include "features/settings/application/settings_hooks.h"

#include <QString>

class QWidget;

namespace verdane {

// Pushes `location` onto the router showing `from`; nothing outside a router.
void pushSettingsRoute(QWidget* from, const QString& location);
// Pushes a page over `from`'s page: the builder's page, or the placeholder
// page when the builder is empty.
void pushSettingsPage(QWidget* from, ProviderContainer& container, const SettingsPageBuilder& builder);
void pushSettingsPage(QWidget* from, QWidget* page);

}  // namespace verdane
