#pragma once
// How every feature reads and writes the user's actions: lists answer from
// the local cache first, writes go to the service and then into the cache.
#include "features/verdane/domain/entities/verdane_requests.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane::domain {

// Filters of a search over the cached actions; an absent filter keeps every action.
struct ActionSearchFilters {
    // Matched inside the title or the description, ignoring the case of ASCII letters.
    std::optional<QString> keyword;
    std::optional<ActionType> type;
    // At least one of them, when not empty.
    std::optional<QList<qint64>> seedIds;
    std::optional<QStringList> customSeedIds;
    std::optional<qint64> rank;
    // Filed at or after this instant.
    std::optional<QDateTime> startDate;
    // Filed on or before this calendar day.
    std::optional<QDateTime> endDate;
};

class ActionRepository {
public:
    virtual ~ActionRepository() = default;

    // One page of 50 cached actions; ArgumentError for a page below 1.
    virtual QCoro::Task<ActionsPageResponse> getCachedActionsPage(int page = 1, int pageSize = 50) = 0;
    // Downloads the complete, consistent list, makes it the whole cache and returns it in the service's order.
    virtual QCoro::Task<QList<ActionEntity>> synchronizeActions(int pageSize = 20) = 0;
    // From the cache when cached, else from the service (then cached).
    virtual QCoro::Task<ActionEntity> getActionDetail(QString actionId) = 0;
    virtual QCoro::Task<QList<ActionEntity>> searchActions(ActionSearchFilters filters) = 0;
    virtual QCoro::Task<CreateActionResponse> createAction(CreateActionRequest request) = 0;
    virtual QCoro::Task<> updateAction(UpdateActionRequest request) = 0;
    virtual QCoro::Task<> deleteAction(QString actionId) = 0;
    // All cached actions, newest first; never fails.
    virtual QCoro::Task<QList<ActionEntity>> getCachedActions() = 0;
    // One page, from the cache unless forced or missing there.
    virtual QCoro::Task<ActionsPageResponse> getActions(bool forceRefresh = false, int page = 1, int pageSize = 50) = 0;
};

}  // namespace verdane::domain
