#pragma once
// The refresh action of a main section, given by the feature that owns the
// section (the scaffold cannot depend on the features it hosts). A feature
// registers it beside its providers with a static registration:
//
//   const MainSectionRefreshRegistration goalsRefresh{MainDestination::goals,
//       [](QWidget*, ProviderContainer& container) { return refreshGoalsSection(container); }};
//
// `view` is the scaffold, where a refresh that reports its outcome shows it.
#include "features/main_scaffold/domain/main_destination.h"

#include <QCoroTask>

#include <functional>

class QWidget;

namespace verdane {

class ProviderContainer;

using MainSectionRefresh = std::function<QCoro::Task<>(QWidget* view, ProviderContainer& container)>;

struct MainSectionRefreshRegistration {
    MainSectionRefreshRegistration(MainDestination destination, MainSectionRefresh refresh);
};

// The registered refresh of the section; empty when none is registered.
MainSectionRefresh mainSectionRefresh(MainDestination destination);

}  // namespace verdane
