#pragma once
// The reads of one account's inspirations: the service's pages, records, tags
// and limits, each kept on the device as it arrives and answered from there
// when asked for the cached copy; the pinned section's fold; the journal as it
// stands.
#include "core/json/json.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/domain/inspiration_write_rules.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class InspirationStore;

class InspirationReads : public std::enable_shared_from_this<InspirationReads> {
public:
    explicit InspirationReads(std::shared_ptr<InspirationStore> store);

    QCoro::Task<Json> list(InspirationListRequest request, bool cached = false) const;
    QCoro::Task<InspirationRecord> get(QString id, bool cached = false) const;
    QCoro::Task<std::vector<InspirationTag>> tags(bool cached = false) const;
    QCoro::Task<InspirationMetadata> metadata() const;
    QCoro::Task<std::optional<InspirationMetadata>> cachedMetadata() const;
    QCoro::Task<bool> pinnedCollapsed() const;
    QCoro::Task<> setPinnedCollapsed(bool collapsed) const;
    // Every journal entry of the account (pending and rejected writes).
    QCoro::Task<std::vector<Json>> pendingWrites() const;

private:
    std::shared_ptr<InspirationStore> store_;
};

}  // namespace verdane
