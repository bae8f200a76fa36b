#pragma once
// The points overview and ledger as the service sends them. The readers never
// fail on a missing or mistyped field: every field falls back (0, the empty
// text, an empty list, the epoch start); only a time outside the range of
// dates fails the record.
#include "core/database/tables/account_tables.h"
#include "core/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace verdane {

// Limited-time points that expire together.
struct ExpiringBalance {
    // The last business date on which the points are usable, as received.
    QString expiresOn;
    QDateTime expiresAt;
    double amount = 0;

    static ExpiringBalance fromJson(const Json& json);
    // {"expiresOn", "expiresAt" (epoch milliseconds), "amount" (a real)}.
    Json toJson() const;
    bool operator==(const ExpiringBalance&) const = default;
};

struct BalanceOverview {
    double balance = 0;
    double permanentBalance = 0;
    double limitedBalance = 0;
    double reservedBalance = 0;
    double availableBalance = 0;
    QString businessDate;
    QString timezone;
    QDateTime calculatedAt;
    QList<ExpiringBalance> expiringBalances;

    static BalanceOverview fromJson(const Json& json);
    bool operator==(const BalanceOverview&) const = default;
};

// The share of one limited-time grant in a ledger entry.
struct LimitedBalanceAllocation {
    QString grantId;
    double amount = 0;
    QString expiresOn;
    QDateTime expiresAt;
    QString sourceType;
    QString sourceId;

    static LimitedBalanceAllocation fromJson(const Json& json);
    bool operator==(const LimitedBalanceAllocation&) const = default;
};

// One change of the points balance.
struct BalanceLedgerEntry {
    qint64 logId = 0;
    // "EARN", "SPEND", "REFUND", "EXPIRE" or another text the service sends.
    QString changeType;
    double amount = 0;
    double balanceBefore = 0;
    double balanceAfter = 0;
    double permanentAmount = 0;
    double limitedAmount = 0;
    double permanentBalanceBefore = 0;
    double permanentBalanceAfter = 0;
    double limitedBalanceBefore = 0;
    double limitedBalanceAfter = 0;
    std::optional<QString> description;
    std::optional<QString> referenceType;
    std::optional<QString> referenceId;
    std::optional<QString> invocationId;
    std::optional<QString> billingPolicyId;
    std::optional<QString> changeReason;
    std::optional<QString> operatorUserId;
    std::optional<QString> idempotencyKey;
    QDateTime createdAt;
    QList<LimitedBalanceAllocation> limitedAllocations;

    static BalanceLedgerEntry fromJson(const Json& json);
    bool operator==(const BalanceLedgerEntry&) const = default;
};

// One server page of the ledger; only `content` and `last` drive the list.
struct BalanceLedgerPage {
    QList<BalanceLedgerEntry> content;
    qint64 totalPages = 0;
    qint64 totalElements = 0;
    qint64 size = 20;
    qint64 number = 0;
    bool first = false;
    // Absent: more pages may follow.
    bool last = false;
    qint64 numberOfElements = 0;
    bool empty = false;

    static BalanceLedgerPage fromJson(const Json& json);
    bool operator==(const BalanceLedgerPage&) const = default;
};

// The change types of the local points log (the local database's enum, stored by index).
QString balanceChangeTypeText(BalanceChangeType type);

}  // namespace verdane
