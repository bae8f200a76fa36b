#pragma once
// The local drafts of one account's inspirations and their save write: kept
// on the device as typed, queued through the journal, delivered to the
// service, and reviewed and unlocked after a final refusal.
#include "core/json/json.h"
#include "core/network/http/cancel_token.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/infrastructure/started_draft_delivery.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class InspirationReads;
class InspirationStore;

class InspirationDrafts : public std::enable_shared_from_this<InspirationDrafts> {
public:
    InspirationDrafts(std::shared_ptr<InspirationStore> store, std::shared_ptr<InspirationReads> reads);

    QCoro::Task<std::vector<Json>> drafts() const;
    QCoro::Task<std::optional<Json>> draft(QString localId) const;
    // Calls `onChange` after every change of the drafts or the journal, while `context` lives.
    QMetaObject::Connection watchDrafts(const QObject* context, std::function<void()> onChange) const;
    QCoro::Task<QString> saveDraft(QString content, QString localId, std::optional<InspirationRecord> record,
                                   QStringList tagIds, QString title) const;
    QCoro::Task<> queueDraft(QString localId) const;
    QCoro::Task<InspirationRecord> syncDraft(QString localId, std::shared_ptr<CancelToken> cancelToken) const;
    // syncDraft for a run of drafts: `started`, begun by the delivery before for this draft, stands in for
    // its first transaction, and the commit that settles this draft also begins the delivery of
    // `nextLocalId` when that draft is queued and its key is free, saving a commit per draft.
    QCoro::Task<DraftDelivered> syncDraftThen(QString localId, std::shared_ptr<CancelToken> cancelToken,
                                              std::shared_ptr<StartedDraftDelivery> started,
                                              std::optional<QString> nextLocalId) const;
    QCoro::Task<> unlockRejectedDraft(QString localId, std::optional<InspirationRecord> reviewed) const;
    QCoro::Task<std::optional<InspirationRecord>> cachedDraftSource(Json draft) const;

private:
    QCoro::Task<Json> saveOperation(QString localId, Json draft) const;

    // The bodies that run holding a journal key's lock.
    QCoro::Task<QString> saveDraftHeld(QString content, QString localId, std::optional<InspirationRecord> record,
                                       QStringList tagIds, QString title) const;
    QCoro::Task<> queueDraftHeld(QString localId) const;
    QCoro::Task<DraftDelivered> syncDraftHeld(QString localId, std::shared_ptr<CancelToken> cancelToken,
                                              std::shared_ptr<StartedDraftDelivery> started,
                                              std::optional<QString> nextLocalId) const;
    QCoro::Task<> unlockRejectedDraftHeld(QString localId, std::optional<InspirationRecord> reviewed) const;

    std::shared_ptr<InspirationStore> store_;
    std::shared_ptr<InspirationReads> reads_;
};

}  // namespace verdane
