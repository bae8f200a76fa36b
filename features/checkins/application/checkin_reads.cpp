/*
 * Passes the pages' requests straight to the check-in service taken from the container, adding
 * only the default page size for records.
 */
#include "features/checkins/application/checkin_reads.h"

#include "features/tavix/application/tavix_providers.h"
#include "features/tavix/domain/tavix_checkin_service.h"

namespace verdane {

// Not a coroutine itself: it hands back the service's own task, and the caller awaits that.
QCoro::Task<TavixPage<TavixCheckinRecord>> CheckinReads::records(qint64 checkinId, qint64 page) const {
    return api->listCheckinRecords(checkinId, page, TavixCheckinService::kDefaultRecordPageSize);
}

QCoro::Task<TavixPage<TavixTicket>> CheckinReads::tickets(qint64 page) const { return api->listFeedbackTickets(page); }

QCoro::Task<TavixTicket> CheckinReads::fileTicket(QString targetType, QString targetId, QString content) const {
    return api->createFeedbackTicket(std::move(targetType), std::move(targetId), std::move(content));
}

CheckinReads checkinReads(ProviderContainer& container) { return CheckinReads{container.read(tavixCheckinServiceProvider)}; }

}  // namespace verdane
