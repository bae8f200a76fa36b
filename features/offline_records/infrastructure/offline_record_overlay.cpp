/*
 * Combines queued records with lists already read and cuts or filters the result, without any
 * input or output of its own. overlayOfflineActions yields the full, ordered list, and
 * offlineActionsPage slices such a list, so the overlay has to come before the paging.
 * offlineActionMatches judges one action at a time and lets callers apply search filters to
 * records the service has not seen.
 */
#include "features/offline_records/infrastructure/offline_record_overlay.h"

#include "core/error/platform_errors.h"
#include "core/platform/local_time.h"

#include <algorithm>

namespace verdane {

// Merges the actions first, so queued commitments can also join actions that exist only in the
// queue. A commitment whose action is not in the merged list is left out.
QList<domain::ActionEntity> overlayOfflineActions(const QList<domain::ActionEntity>& list,
                                                  const std::vector<domain::ActionEntity>& queuedActions,
                                                  const std::vector<domain::CommitmentEntity>& queuedCommitments) {
    QList<domain::ActionEntity> actions = mergeOfflineRecords(list, queuedActions);
    for (domain::ActionEntity& action : actions) {
        std::vector<domain::CommitmentEntity> own;
        for (const domain::CommitmentEntity& commitment : queuedCommitments) {
            if (commitment.actionId == action.id) {
                own.push_back(commitment);
            }
        }
        if (own.empty()) {
            continue;
        }
        // Counted before the merge, after which every queued commitment would look known. The
        // total is raised rather than recomputed because it may exceed the commitments loaded:
        // with a count of 3, a known c1 and a new c2 give 4.
        qint64 added = 0;
        for (const domain::CommitmentEntity& commitment : own) {
            const bool known = std::any_of(action.commitments.begin(), action.commitments.end(),
                                           [&](const domain::CommitmentEntity& c) { return c.id == commitment.id; });
            added += known ? 0 : 1;
        }
        action.commitments = mergeOfflineRecords(action.commitments, own);
        action.commitmentCount += added;
    }
    // The id settles equal times, so the order, and with it the page an action falls on, doesn't
    // depend on the input order.
    std::stable_sort(actions.begin(), actions.end(), [](const domain::ActionEntity& a, const domain::ActionEntity& b) {
        if (a.timestamp != b.timestamp) {
            return a.timestamp > b.timestamp;
        }
        return a.id < b.id;
    });
    return actions;
}

domain::ActionsPageResponse offlineActionsPage(const QList<domain::ActionEntity>& actions, int page) {
    constexpr int pageSize = 50;
    if (page < 1) {
        throw ArgumentError(QStringLiteral("页码和每页数量必须为正数"));
    }
    domain::ActionsPageResponse response;
    // The cast comes before the multiplication, so a large page number can't overflow int. With
    // 120 actions page 3 starts at index 100 and holds 20; a page past the end is empty.
    response.actions = actions.mid(qsizetype(page - 1) * pageSize, pageSize);
    response.totalItems = actions.size();
    // Rounds up: 120 actions give (120 + 49) / 50 = 3 pages. An empty list still counts as one
    // page.
    response.totalPages = actions.isEmpty() ? 1 : (actions.size() + pageSize - 1) / pageSize;
    response.currentPage = page;
    return response;
}

// All filters that are set must hold. An unset filter, a blank keyword or an empty id list lets
// the action through.
bool offlineActionMatches(const domain::ActionEntity& action, const domain::ActionSearchFilters& filters) {
    if (filters.keyword) {
        const QString keyword = filters.keyword->trimmed().toLower();
        if (!keyword.isEmpty() && !action.fullContent().toLower().contains(keyword)) {
            return false;
        }
    }
    if (filters.type && *filters.type != action.type) {
        return false;
    }
    if (filters.rank && action.actionRank != filters.rank) {
        return false;
    }
    // One shared id is enough within a list, but seeds and custom seeds are separate conditions,
    // so an action has to meet both when both are given.
    if (filters.seedIds && !filters.seedIds->isEmpty() &&
        std::none_of(action.seedIds.begin(), action.seedIds.end(),
                     [&](qint64 id) { return filters.seedIds->contains(id); })) {
        return false;
    }
    if (filters.customSeedIds && !filters.customSeedIds->isEmpty() &&
        std::none_of(action.customSeedIds.begin(), action.customSeedIds.end(),
                     [&](const QString& id) { return filters.customSeedIds->contains(id); })) {
        return false;
    }
    if (filters.startDate && action.timestamp < *filters.startDate) {
        return false;
    }
    if (filters.endDate) {
        // The bound is built from the local date after endDate, so the time of day in endDate has
        // no effect: 10:00 and 20:00 on 5 March both give the bound made from 6 March.
        const QDateTime dayAfter = localTime::at(localTime::toLocal(*filters.endDate).date().addDays(1));
        if (action.timestamp >= dayAfter) {
            return false;
        }
    }
    return true;
}

}  // namespace verdane
