#pragma once
// Lays queued records over the lists the online repositories read: merged by
// id (a queued projection replaces the server copy in its place, a new one is
// appended in queue order), queued commitments joined to their actions, and
// actions ordered newest first (equal times by id).
#include "features/verdane/domain/repositories/action_repository.h"

#include <QHash>
#include <QList>

#include <vector>

namespace verdane {

template <typename Record>
QList<Record> mergeOfflineRecords(const QList<Record>& list, const std::vector<Record>& queued) {
    QList<Record> merged;
    QHash<QString, qsizetype> places;
    const auto put = [&](const Record& record) {
        const auto place = places.constFind(record.id);
        if (place != places.constEnd()) {
            merged[*place] = record;
            return;
        }
        places.insert(record.id, merged.size());
        merged.push_back(record);
    };
    for (const Record& record : list) {
        put(record);
    }
    for (const Record& record : queued) {
        put(record);
    }
    return merged;
}

QList<domain::ActionEntity> overlayOfflineActions(const QList<domain::ActionEntity>& list,
                                                  const std::vector<domain::ActionEntity>& queuedActions,
                                                  const std::vector<domain::CommitmentEntity>& queuedCommitments);

// Page `page` (from 1) of 50 actions; ArgumentError "页码和每页数量必须为正数" below 1.
domain::ActionsPageResponse offlineActionsPage(const QList<domain::ActionEntity>& actions, int page);

// Whether the action passes the search filters.
bool offlineActionMatches(const domain::ActionEntity& action, const domain::ActionSearchFilters& filters);

}  // namespace verdane
