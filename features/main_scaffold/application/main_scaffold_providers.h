#pragma once
// What the main scaffold keeps and reads in the container.
#include "core/di/provider.h"

#include <QSet>
#include <QString>

#include <optional>

namespace verdane {

// The index of the last chosen main section; it decides the current section
// whenever the path is not a section's root. The sign-in pages set it to 0.
extern const Provider<StateController<int>> selectedIndexProvider;

// The feature ids ("tavix", "agent-center", "daily-summary", "settings") the
// user shows in the menus; nothing while unknown. The user preferences, which
// sit above this feature, feed the stored choice in through an override.
extern const Provider<StateController<std::optional<QSet<QString>>>> scaffoldFeatureMenuProvider;

// The set in use: all four ids while no value is known.
QSet<QString> visibleFeatureMenu(const std::optional<QSet<QString>>& known);

}  // namespace verdane
