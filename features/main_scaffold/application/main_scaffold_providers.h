#pragma once
// What the main scaffold keeps and reads in the container.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace verdane {

// The index of the last chosen main section; it decides the current section
// whenever the path is not a section's root. The sign-in pages set it to 0.
extern const Provider<StateController<int>> selectedIndexProvider;

// The feature ids ("tavix", "agent-center", "daily-summary", "settings") the
// user shows in the menus; nothing while unknown. The personalization
// settings publish the stored choice here.
extern const Provider<StateController<std::optional<QSet<QString>>>> featureMenuVisibilityProvider;

// The refresh of the home section (its page's refresh command), given the
// scaffold as the view that shows its feedback. The home feature provides it
// through the container's overrides; without it the command refreshes nothing.
using HomeSectionRefresh = std::function<QCoro::Task<>(QWidget* view, ProviderContainer& container)>;
extern const Provider<HomeSectionRefresh> homeSectionRefreshProvider;

// The set in use: all four ids while no value is known.
QSet<QString> visibleFeatureMenu(const std::optional<QSet<QString>>& known);

}  // namespace verdane
