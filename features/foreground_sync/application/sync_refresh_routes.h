#pragma once
// Where each changed domain is refreshed: some wherever the user is, others
// only while the page that shows them is the current route (they stay pending
// until it is).
#include "features/foreground_sync/domain/sync_domains.h"

#include <QString>

#include <vector>

namespace verdane {

using SyncRouteCondition = bool (*)(const QString& route);

// An awaited refresh of one or two domains together, in the order the rows run.
struct SyncRefreshRow {
    SyncDomainSet domains;
    SyncRouteCondition shownOn;
    // The balance refresh also refreshes the profile, in the same pass.
    bool alsoRefreshesProfile = false;
};

// A reload started at once and never retried.
struct SyncReloadRow {
    QString domain;
    SyncRouteCondition shownOn;
    // Course changes refresh the profile afterwards.
    bool alsoRefreshesProfile = false;
};

const std::vector<SyncRefreshRow>& syncRefreshRows();
const std::vector<SyncReloadRow>& syncReloadRows();

}  // namespace verdane
