#pragma once
// A queued draft's delivery begun by the commit that settled the draft before
// it: the draft's journal key stays locked and its attempt is already counted
// on disk, so the request can leave at once. Dropping it frees the key.
#include "core/json/json.h"
#include "features/inspirations/domain/inspiration_entities.h"

#include <QString>

#include <functional>
#include <memory>

namespace verdane {

class StartedDraftDelivery {
public:
    StartedDraftDelivery(QString localId, std::function<void()> release)
        : localId_(std::move(localId)), release_(std::move(release)) {}
    ~StartedDraftDelivery() { release_(); }
    StartedDraftDelivery(const StartedDraftDelivery&) = delete;
    StartedDraftDelivery& operator=(const StartedDraftDelivery&) = delete;

    const QString& localId() const { return localId_; }

private:
    friend class InspirationDrafts;
    QString localId_;
    std::function<void()> release_;
    Json draft_;
    Json entry_;
};

// A delivered draft's record, and the next draft's delivery when its commit began one.
struct DraftDelivered {
    InspirationRecord record;
    std::shared_ptr<StartedDraftDelivery> next;
};

}  // namespace verdane
