#pragma once
// The one list of the home page: actions, commitments made on their own and
// practice journal entries, newest first. What an entry owns is shown inside
// the entry's card, so it is left out as a loose item.
#include "core/json/json.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace verdane::domain {

// One item of the timeline. It points into the lists the timeline was built
// from and keeps them alive (shared, not copied), so it stays valid however
// the caller's lists change afterwards.
class VerdaneTimelineRecord {
public:
    enum class Kind { action, commitment, practice };

    Kind kind() const { return kind_; }
    // The item for its kind, else null.
    const ActionEntity* action() const {
        return kind_ == Kind::action ? static_cast<const ActionEntity*>(item_) : nullptr;
    }
    const CommitmentEntity* commitment() const {
        return kind_ == Kind::commitment ? static_cast<const CommitmentEntity*>(item_) : nullptr;
    }
    // A practice journal entry as the practice entry store keeps it.
    const Json* practice() const { return kind_ == Kind::practice ? static_cast<const Json*>(item_) : nullptr; }

    // Creation time, else the time filed; an entry's "createdAt" in local time.
    QDateTime timestamp() const;
    // The action's or commitment's id, or the entry's "entryId".
    QString id() const;

private:
    friend QList<VerdaneTimelineRecord> verdaneTimeline(const QList<ActionEntity>&, const QList<CommitmentEntity>&,
                                                        const QList<Json>&);
    VerdaneTimelineRecord(Kind kind, const void* item, std::shared_ptr<const void> inputs)
        : kind_(kind), item_(item), inputs_(std::move(inputs)) {}

    Kind kind_;
    const void* item_ = nullptr;
    std::shared_ptr<const void> inputs_;
};

// Drops what the entries own, then orders everything newest first (equal
// times by id, smaller first). Entries without a text "entryId" or a numeric
// "createdAt" cannot be placed and are left out; an id list that is not an
// array counts as empty.
QList<VerdaneTimelineRecord> verdaneTimeline(const QList<ActionEntity>& actions,
                                             const QList<CommitmentEntity>& commitments,
                                             const QList<Json>& practiceEntries);

}  // namespace verdane::domain
