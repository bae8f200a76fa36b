#pragma once
// The per-user container entries that sign-in renews when a user signs in or
// out, so that nothing of one account is shown to the next. A feature adds its
// entries beside its own providers with a static registration:
//
//   const SessionCleanupRegistration goalsCleanup{{
//       .slot = SessionCleanupSlot::goals,
//       .invalidate = [](ProviderContainer& c) { c.invalidate(goalControllerProvider); }}};
//
// Entries run by slot (the order below), then in registration order; an entry
// marked `logoutOnly` is skipped at sign-in.
#include <functional>
#include <vector>

namespace verdane {

class ProviderContainer;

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

struct SessionCleanupRegistration {
    explicit SessionCleanupRegistration(SessionCleanupEntry entry);
};

// The registered entries in running order; with `signIn`, without the logout-only ones.
std::vector<SessionCleanupEntry> sessionCleanupEntries(bool signIn);

}  // namespace verdane
