/*
 * Names the domains that ForegroundSyncClient accepts from an answer, and reports in full after a
 * reset or a failure. PROFILE is absent, so an answer naming it has that name dropped.
 */
#include "features/foreground_sync/domain/sync_domains.h"

namespace verdane {

const SyncDomainSet& knownSyncDomains() {
    static const SyncDomainSet domains{syncDomain::actions,         syncDomain::goals,        syncDomain::commitments,
                                       syncDomain::practice,        syncDomain::inspirations, syncDomain::courses,
                                       syncDomain::servicePoints,   syncDomain::balance,      syncDomain::aiFeedback,
                                       syncDomain::aiConversations, syncDomain::notifications};
    return domains;
}

}  // namespace verdane
