#pragma once
// What the profile pages show of the features above them. Each hook has a
// harmless default and is overridden in the wiring of the feature that owns
// the view:
//
//   wiring.addOverride(seedPartnersPageProvider.overrideWithValue(
//       std::make_shared<PersonalPageBuilder>([](ProviderContainer& c) { return new SeedPartnersPage(c); })));
//
// - `seedPartnersPageProvider`, `userMemoryPageProvider`: the pages the two
//   personal entries open (default: the placeholder page);
// - `notificationInboxButtonProvider`: the app bar's inbox button (default: none).
#include "core/di/provider.h"

#include <QWidget>

#include <functional>

namespace verdane {

using PersonalPageBuilder = std::function<QWidget*(ProviderContainer&)>;
// `hideWhileNothingUnread` false keeps the button visible without unread messages.
using InboxButtonBuilder = std::function<QWidget*(ProviderContainer&, bool hideWhileNothingUnread)>;

extern const Provider<PersonalPageBuilder> seedPartnersPageProvider;
extern const Provider<PersonalPageBuilder> userMemoryPageProvider;
extern const Provider<InboxButtonBuilder> notificationInboxButtonProvider;

// The inbox button the wiring gives, or null when none is wired.
QWidget* notificationInboxButton(ProviderContainer& container, bool hideWhileNothingUnread);

}  // namespace verdane
