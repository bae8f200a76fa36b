#pragma once
// The refresh action of a main section, given by the feature that owns the
// section (the scaffold cannot depend on the features it hosts). A feature
// adds it in its wiring function:
//
//   addMainSectionRefresh(wiring, MainDestination::goals,
//       [](QWidget*, ProviderContainer& container) { return refreshGoalsSection(container); });
//
// `view` is the scaffold, where a refresh that reports its outcome shows it.
#include "core/di/provider.h"
#include "features/main_scaffold/domain/main_destination.h"

#include <QCoroTask>

#include <functional>
#include <map>

class QWidget;

namespace verdane {

class ContainerWiring;

using MainSectionRefresh = std::function<QCoro::Task<>(QWidget* view, ProviderContainer& container)>;
using MainSectionRefreshes = std::map<MainDestination, MainSectionRefresh>;

// The refreshes wired into the container; none unless wired.
extern const Provider<MainSectionRefreshes> mainSectionRefreshesProvider;

void addMainSectionRefresh(ContainerWiring& wiring, MainDestination destination, MainSectionRefresh refresh);

// The section's refresh in the container; empty when none is wired.
MainSectionRefresh mainSectionRefresh(ProviderContainer& container, MainDestination destination);

// The section's route, which names its entries in the wiring's listing.
QString mainSectionName(MainDestination destination);

}  // namespace verdane
