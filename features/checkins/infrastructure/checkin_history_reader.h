#pragma once
// The user's records of one check-in as the milestone reads them: a page at a
// time (GET "/checkins/{id}/records"), decoded on the transport's worker into
// each record's id, check-in, name, state and time only, so that walking a
// history of thousands of records leaves the UI thread next to nothing.
#include "core/json/json.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class ApiClient;

struct CheckinHistoryEntry {
    QString recordId;
    qint64 checkinId = 0;
    QString checkinName;
    QString status;
    std::optional<qint64> submittedAtMs;
};

struct CheckinHistoryPage {
    QList<CheckinHistoryEntry> content;
    qint64 totalPages = 0;
    qint64 totalElements = 0;
    qint64 number = 0;
    bool last = true;
};

// The page of a service answer, read as the programme's record pages are
// (ServerException for a failed envelope, TavixTimeRangeError for a bad time).
CheckinHistoryPage checkinHistoryPage(const Json& body);

QCoro::Task<CheckinHistoryPage> readCheckinHistoryPage(std::shared_ptr<ApiClient> client, qint64 checkinId, qint64 page,
                                                       qint64 size);

}  // namespace verdane
