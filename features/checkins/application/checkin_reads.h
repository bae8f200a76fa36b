#pragma once
// The programme reads and writes the check-in pages make themselves: a page
// of one check-in's records, a page of the user's error reports, and filing a report.
#include "core/di/provider.h"
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QCoroTask>

namespace verdane {

class TavixCheckinService;

struct CheckinReads {
    std::shared_ptr<TavixCheckinService> api;

    QCoro::Task<TavixPage<TavixCheckinRecord>> records(qint64 checkinId, qint64 page) const;
    QCoro::Task<TavixPage<TavixTicket>> tickets(qint64 page) const;
    QCoro::Task<TavixTicket> fileTicket(QString targetType, QString targetId, QString content) const;
};

CheckinReads checkinReads(ProviderContainer& container);

}  // namespace verdane
