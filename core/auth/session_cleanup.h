#pragma once
// The per-user container entries that sign-in renews when a user signs in or
// out, so that nothing of one account is shown to the next. A feature adds its
// entries in its wiring function:
//
//   addSessionCleanup(wiring, QStringLiteral("goalController"),
//                     {.slot = SessionCleanupSlot::goals,
//                      .invalidate = [](ProviderContainer& c) { c.invalidate(goalControllerProvider); }});
//
// Entries run by slot (the order below), then in the order they were added; an
// entry marked `logoutOnly` is skipped at sign-in.
#include "core/di/provider.h"

#include <functional>
#include <vector>

namespace verdane {

class ContainerWiring;

enum class SessionCleanupSlot {
    profile = 10,
    actions = 20,
    goals = 30,
    customSeeds = 40,
    userPreferences = 50,
    chatHistory = 60,
    ai = 70,
    tavix = 80,
    other = 90,
};

struct SessionCleanupEntry {
    SessionCleanupSlot slot = SessionCleanupSlot::other;
    bool logoutOnly = false;
    std::function<void(ProviderContainer&)> invalidate;
};

struct SessionCleanupHooks {
    std::vector<SessionCleanupEntry> entries;
};

// The entries wired into the container; none unless wired.
extern const Provider<SessionCleanupHooks> sessionCleanupHooksProvider;

void addSessionCleanup(ContainerWiring& wiring, QString name, SessionCleanupEntry entry);

// The container's entries in running order; with `signIn`, without the logout-only ones.
std::vector<SessionCleanupEntry> sessionCleanupEntries(ProviderContainer& container, bool signIn);

}  // namespace verdane
