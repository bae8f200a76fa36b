#pragma once
// The check-ins an older version of the app posted without knowing whether
// they arrived, as the check-in editor drains them: the newest one of a
// check-in, and the removal of one once the service has answered it. The
// pending check-in store answers them; the container hands it out under this type.
#include "features/tavix/domain/pending_tavix_checkin_request.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace verdane {

class TavixLegacyCheckins {
public:
    virtual ~TavixLegacyCheckins() = default;

    // The newest request for the check-in, or none.
    virtual QCoro::Task<std::optional<PendingTavixCheckinRequest>> find(qint64 checkinId) const = 0;
    // Stores the list without every request of that request id.
    virtual QCoro::Task<> remove(QString requestId) const = 0;
};

}  // namespace verdane
