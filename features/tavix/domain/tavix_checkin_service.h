#pragma once
// The Tavix requests that the check-in pages make themselves: a page of one
// check-in's records, the quote of a record's AI feedback, and the user's
// error reports (a page of them, and filing one). The Tavix REST client answers
// them; the container hands it out under this type.
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QCoroTask>
#include <QString>

namespace verdane {

class TavixCheckinService {
public:
    static constexpr int kDefaultRecordPageSize = 20;

    virtual ~TavixCheckinService() = default;

    virtual QCoro::Task<TavixPage<TavixCheckinRecord>> listCheckinRecords(qint64 checkinId, qint64 page,
                                                                          qint64 size) const = 0;
    // A POST without a body; never inside a cache-first read.
    virtual QCoro::Task<TavixCheckinFeedbackQuote> quoteCheckinFeedback(QString recordId) const = 0;
    virtual QCoro::Task<TavixPage<TavixTicket>> listFeedbackTickets(qint64 page) const = 0;
    // Sends exactly {"targetType", "targetId", "content"}; never inside a cache-first read.
    virtual QCoro::Task<TavixTicket> createFeedbackTicket(QString targetType, QString targetId,
                                                          QString content) const = 0;
};

}  // namespace verdane
