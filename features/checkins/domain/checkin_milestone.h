#pragma once
// The milestone a shared check-in record shows: its business day (the
// calendar day at UTC+8, whatever the device's zone), the streak of
// consecutive business days with a record of that check-in ending on it, and
// the record's ordinal among the check-in's records. Only a complete and
// consistent history gives one; anything else is CheckinMilestoneUnavailable.
#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>

namespace verdane {

class CheckinMilestoneUnavailable : public std::exception {
public:
    const char* what() const noexcept override { return "CheckinMilestoneUnavailable"; }
};

// The account has no user name to print (one registered by SMS starts
// without): no retry brings one, the user has to set it first.
class CheckinShareUsernameMissing : public CheckinMilestoneUnavailable {
public:
    const char* what() const noexcept override { return "CheckinShareUsernameMissing"; }
};

struct CheckinStamp {
    QString recordId;
    QString checkinName;
    QDateTime submittedAt;
};

// The calendar date at UTC+8 of the instant, as midnight UTC of that date.
QDateTime checkinBusinessDay(const QDateTime& time);

struct CheckinMilestone {
    QString checkinName;
    QDateTime day;
    qint64 streak = 1;
    qint64 count = 1;

    // The milestone of the record among the stamps (sorted by time, then by
    // record id); records after it do not count.
    static CheckinMilestone fromHistory(const QList<CheckinStamp>& stamps, const QString& recordId);

    friend bool operator==(const CheckinMilestone&, const CheckinMilestone&) = default;
};

}  // namespace verdane
