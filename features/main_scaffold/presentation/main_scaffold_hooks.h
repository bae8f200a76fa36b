#pragma once
// What the features above the scaffold show in it:
// - `addMainAppBarAction`: a button of every section's app bar (the daily
//   check-in, the inbox), in the order of `order`;
// - `mainHomeLeadingActionProvider`: the first button of the home section's
//   app bar (the coffee review's menu); none by default;
// - `drawerProfileHeaderProvider`: the drawer header's avatar and name (the
//   profile fills it; by default a person glyph on a disc and the account name).
//
//   addMainAppBarAction(wiring, QStringLiteral("dailyReward"),
//       {.order = 10, .build = [](ProviderContainer& c, QWidget* bar) { return new DailyRewardButton(c, true, bar); }});
#include "core/di/provider.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace verdane {

class ContainerWiring;

struct MainAppBarAction {
    int order = 0;
    std::function<QWidget*(ProviderContainer&, QWidget* bar)> build;
};

struct MainAppBarActions {
    std::vector<MainAppBarAction> actions;
};

extern const Provider<MainAppBarActions> mainAppBarActionsProvider;
void addMainAppBarAction(ContainerWiring& wiring, QString name, MainAppBarAction action);
// The wired actions' views, in order.
std::vector<QWidget*> mainAppBarActionViews(ProviderContainer& container, QWidget* bar);

// The home section's first app-bar button; null when nothing is wired.
using MainHomeLeadingAction = std::function<QWidget*(ProviderContainer&, QWidget* bar)>;
extern const Provider<MainHomeLeadingAction> mainHomeLeadingActionProvider;

// The avatar (tapping it opens the profile) and the name row of the drawer header; null when nothing is wired.
struct DrawerProfileHeader {
    std::function<QWidget*(ProviderContainer&, std::function<void()> openProfile, QWidget* header)> avatar;
    std::function<QWidget*(ProviderContainer&, QWidget* header)> name;
};
extern const Provider<DrawerProfileHeader> drawerProfileHeaderProvider;

}  // namespace verdane
