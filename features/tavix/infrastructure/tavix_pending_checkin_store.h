#pragma once
// The older pending check-ins of one user: a list of JSON texts in the
// key-value store, which this client only reads and drains. Entries that are
// not valid requests never reach a caller, and the next removal drops them.
#include "features/tavix/domain/pending_tavix_checkin_request.h"
#include "features/tavix/domain/tavix_legacy_checkins.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace verdane {

class StorageService;

class TavixPendingCheckinStore : public TavixLegacyCheckins {
public:
    // No or an empty user id: the signed-out list.
    TavixPendingCheckinStore(std::shared_ptr<StorageService> storage, std::optional<QString> userId);

    // "user_" + id + "_pending_tavix_checkins_v1", or "guest_pending_tavix_checkins_v1".
    static QString key(const std::optional<QString>& userId);
    QString key() const { return key(userId_); }

    // The newest request for the check-in, or none.
    QCoro::Task<std::optional<PendingTavixCheckinRequest>> find(qint64 checkinId) const override;
    // Stores the list without every request of that request id.
    QCoro::Task<> remove(QString requestId) const override;
    // The valid requests, newest first.
    QCoro::Task<QList<PendingTavixCheckinRequest>> read() const;

private:
    std::shared_ptr<StorageService> storage_;
    std::optional<QString> userId_;
};

}  // namespace verdane
