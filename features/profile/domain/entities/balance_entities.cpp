/*
 * Turns the JSON of the points service into overview and ledger entities, and an expiring amount
 * back into JSON. Each fromJson fetches its members through json::memberOrNull and passes them to
 * the points helpers, which mostly replace a missing or unsuitable value with a default instead of
 * failing. A time out of range is the exception: it throws ArgumentError, which passes up through
 * pointsList and ends the parse of the whole overview or page.
 */
#include "features/profile/domain/entities/balance_entities.h"

#include "core/error/platform_errors.h"

#include <cmath>
#include <limits>

namespace verdane {
namespace {

// The largest distance from the epoch a time may have, in milliseconds.
constexpr qint64 kLargestEpochMillis = 8'640'000'000'000'000;

// Tells an absent key from a present one: a key holding null counts as present, so it doesn't lead
// to the derived value in BalanceOverview::fromJson.
bool pointsHasKey(const Json& json, const char* key) { return json.is_object() && json.contains(key); }

// Only null takes the fallback; an empty string stays empty. Other types become their JSON text,
// so the number 42 gives "42".
QString pointsString(const Json& value, const QString& fallback = {}) {
    if (value.is_null()) {
        return fallback;
    }
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    return json::dump(value);
}

std::optional<QString> pointsNullableString(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    const QString text = pointsString(value);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

qint64 pointsInt(const Json& value, qint64 fallback = 0) {
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The limit lies just under 2^63, about 9.223e18. Converting a NaN or a double beyond the
        // qint64 range is undefined behaviour, so this test must come before the cast.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) {
            return fallback;
        }
        // Cuts toward zero: 12.9 gives 12 and -12.9 gives -12.
        return qint64(std::trunc(number));
    }
    if (value.is_string()) {
        bool ok = false;
        // The whole trimmed text must be an integer: " 15 " gives 15, while "15.5" gives the
        // fallback.
        const qint64 parsed = json::toQt(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? parsed : fallback;
    }
    return fallback;
}

// Text is read as a number too, so "12.5" and 12.5 give the same amount. Null, a boolean,
// unreadable text and a value that isn't finite give 0, which keeps NaN out of the differences in
// BalanceOverview::fromJson.
double pointsDouble(const Json& value) {
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? number : 0;
    }
    if (value.is_string()) {
        bool ok = false;
        const double parsed = json::toQt(value.get<std::string>()).trimmed().toDouble(&ok);
        return ok && std::isfinite(parsed) ? parsed : 0;
    }
    return 0;
}

// A missing or unreadable time becomes 0 and so the epoch, 1970-01-01 00:00 UTC, not an invalid
// QDateTime.
QDateTime pointsDateTime(const Json& value) {
    const qint64 millis = pointsInt(value);
    // The bound is 100,000,000 days either way and itself still passes; one millisecond more
    // throws.
    if (millis > kLargestEpochMillis || millis < -kLargestEpochMillis) {
        throw ArgumentError(QStringLiteral("RangeError: time value %1 is out of range").arg(millis));
    }
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toLocalTime();
}

template <typename T>
QList<T> pointsList(const Json& value) {
    QList<T> items;
    if (!value.is_array()) {
        return items;
    }
    for (const Json& element : value) {
        items.push_back(T::fromJson(element));
    }
    return items;
}

}  // namespace

ExpiringBalance ExpiringBalance::fromJson(const Json& json) {
    return {.expiresOn = pointsString(json::memberOrNull(json, "expiresOn")),
            .expiresAt = pointsDateTime(json::memberOrNull(json, "expiresAt")),
            .amount = pointsDouble(json::memberOrNull(json, "amount"))};
}

Json ExpiringBalance::toJson() const {
    Json json = Json::object();
    json["expiresOn"] = json::toStd(expiresOn);
    // Milliseconds name the instant regardless of the local zone, so fromJson gets the same time
    // back.
    json["expiresAt"] = expiresAt.toMSecsSinceEpoch();
    json["amount"] = amount;
    return json;
}

BalanceOverview BalanceOverview::fromJson(const Json& json) {
    BalanceOverview overview;
    overview.balance = pointsDouble(json::memberOrNull(json, "balance"));
    // Without the key the whole balance counts as permanent. The order of these steps matters,
    // since the later fallbacks use the values set before them.
    overview.permanentBalance = pointsHasKey(json, "permanentBalance")
                                    ? pointsDouble(json::memberOrNull(json, "permanentBalance"))
                                    : overview.balance;
    // A balance of 120 with permanentBalance 80 leaves 40; with 150 the difference is -30 and is
    // raised to 0.
    overview.limitedBalance = pointsHasKey(json, "limitedBalance")
                                  ? pointsDouble(json::memberOrNull(json, "limitedBalance"))
                                  : std::max(0.0, overview.balance - overview.permanentBalance);
    overview.reservedBalance = pointsDouble(json::memberOrNull(json, "reservedBalance"));
    // A balance of 120 with 30 reserved gives 90; unlike the limited part, this difference may be
    // negative.
    overview.availableBalance = pointsHasKey(json, "availableBalance")
                                    ? pointsDouble(json::memberOrNull(json, "availableBalance"))
                                    : overview.balance - overview.reservedBalance;
    overview.businessDate = pointsString(json::memberOrNull(json, "businessDate"));
    overview.timezone = pointsString(json::memberOrNull(json, "timezone"), QStringLiteral("Asia/Shanghai"));
    overview.calculatedAt = pointsDateTime(json::memberOrNull(json, "calculatedAt"));
    overview.expiringBalances = pointsList<ExpiringBalance>(json::memberOrNull(json, "expiringBalances"));
    return overview;
}

LimitedBalanceAllocation LimitedBalanceAllocation::fromJson(const Json& json) {
    return {.grantId = pointsString(json::memberOrNull(json, "grantId")),
            .amount = pointsDouble(json::memberOrNull(json, "amount")),
            .expiresOn = pointsString(json::memberOrNull(json, "expiresOn")),
            .expiresAt = pointsDateTime(json::memberOrNull(json, "expiresAt")),
            .sourceType = pointsString(json::memberOrNull(json, "sourceType")),
            .sourceId = pointsString(json::memberOrNull(json, "sourceId"))};
}

BalanceLedgerEntry BalanceLedgerEntry::fromJson(const Json& json) {
    const auto number = [&json](const char* key) { return pointsDouble(json::memberOrNull(json, key)); };
    // Gives none for a missing or empty member, while changeType, read by pointsString, becomes an
    // empty string.
    const auto text = [&json](const char* key) { return pointsNullableString(json::memberOrNull(json, key)); };
    return {.logId = pointsInt(json::memberOrNull(json, "logId")),
            .changeType = pointsString(json::memberOrNull(json, "changeType")),
            .amount = number("amount"),
            .balanceBefore = number("balanceBefore"),
            .balanceAfter = number("balanceAfter"),
            .permanentAmount = number("permanentAmount"),
            .limitedAmount = number("limitedAmount"),
            .permanentBalanceBefore = number("permanentBalanceBefore"),
            .permanentBalanceAfter = number("permanentBalanceAfter"),
            .limitedBalanceBefore = number("limitedBalanceBefore"),
            .limitedBalanceAfter = number("limitedBalanceAfter"),
            .description = text("description"),
            .referenceType = text("referenceType"),
            .referenceId = text("referenceId"),
            .invocationId = text("invocationId"),
            .billingPolicyId = text("billingPolicyId"),
            .changeReason = text("changeReason"),
            .operatorUserId = text("operatorUserId"),
            .idempotencyKey = text("idempotencyKey"),
            .createdAt = pointsDateTime(json::memberOrNull(json, "createdAt")),
            .limitedAllocations = pointsList<LimitedBalanceAllocation>(json::memberOrNull(json, "limitedAllocations"))};
}

BalanceLedgerPage BalanceLedgerPage::fromJson(const Json& json) {
    BalanceLedgerPage page;
    page.content = pointsList<BalanceLedgerEntry>(json::memberOrNull(json, "content"));
    page.totalPages = pointsInt(json::memberOrNull(json, "totalPages"));
    page.totalElements = pointsInt(json::memberOrNull(json, "totalElements"));
    page.size = pointsInt(json::memberOrNull(json, "size"), 20);
    page.number = pointsInt(json::memberOrNull(json, "number"));
    // Only the boolean true counts; a missing member, 1 or the text "true" gives false.
    page.first = json::memberOrNull(json, "first") == Json(true);
    page.last = json::memberOrNull(json, "last") == Json(true);
    // Falls back to the number of entries parsed above, so content must be read first: three
    // entries without this member give 3.
    page.numberOfElements = pointsInt(json::memberOrNull(json, "numberOfElements"), page.content.size());
    page.empty = json::memberOrNull(json, "empty") == Json(true);
    return page;
}

QString balanceChangeTypeText(BalanceChangeType type) {
    switch (type) {
        case BalanceChangeType::earn:
            return QStringLiteral("BalanceChangeType.earn");
        case BalanceChangeType::spend:
            return QStringLiteral("BalanceChangeType.spend");
        case BalanceChangeType::adminAdjust:
            return QStringLiteral("BalanceChangeType.adminAdjust");
    }
    return {};
}

}  // namespace verdane
