#include "core/auth/session_cleanup.h"

#include <algorithm>

namespace verdane {
namespace {

std::vector<SessionCleanupEntry>& registered() {
    static std::vector<SessionCleanupEntry> entries;
    return entries;
}

}  // namespace

SessionCleanupRegistration::SessionCleanupRegistration(SessionCleanupEntry entry) {
    registered().push_back(std::move(entry));
}

std::vector<SessionCleanupEntry> sessionCleanupEntries(bool signIn) {
    std::vector<SessionCleanupEntry> entries;
    for (const SessionCleanupEntry& entry : registered()) {
        if (!(signIn && entry.logoutOnly)) {
            entries.push_back(entry);
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SessionCleanupEntry& a, const SessionCleanupEntry& b) { return a.slot < b.slot; });
    return entries;
}

}  // namespace verdane
