#include "features/profile/domain/entities/balance_entities.h"

#include "core/error/platform_errors.h"

#include <cmath>
#include <limits>

namespace verdane {
namespace {

// The largest distance from the epoch a time may have, in milliseconds.
constexpr qint64 kLargestEpochMillis = 8'640'000'000'000'000;

const Json& pointsField(const Json& json, const char* key) {
    static const Json absent;
    if (!json.is_object()) {
        return absent;
    }
    const auto found = json.find(key);
    return found == json.end() ? absent : *found;
}

bool pointsHasKey(const Json& json, const char* key) { return json.is_object() && json.contains(key); }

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
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) {
            return fallback;
        }
        return qint64(std::trunc(number));
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = json::toQt(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? parsed : fallback;
    }
    return fallback;
}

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

QDateTime pointsDateTime(const Json& value) {
    const qint64 millis = pointsInt(value);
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
    return {.expiresOn = pointsString(pointsField(json, "expiresOn")),
            .expiresAt = pointsDateTime(pointsField(json, "expiresAt")),
            .amount = pointsDouble(pointsField(json, "amount"))};
}

Json ExpiringBalance::toJson() const {
    Json json = Json::object();
    json["expiresOn"] = json::toStd(expiresOn);
    json["expiresAt"] = expiresAt.toMSecsSinceEpoch();
    json["amount"] = amount;
    return json;
}

BalanceOverview BalanceOverview::fromJson(const Json& json) {
    BalanceOverview overview;
    overview.balance = pointsDouble(pointsField(json, "balance"));
    overview.permanentBalance = pointsHasKey(json, "permanentBalance")
                                    ? pointsDouble(pointsField(json, "permanentBalance"))
                                    : overview.balance;
    overview.limitedBalance = pointsHasKey(json, "limitedBalance")
                                  ? pointsDouble(pointsField(json, "limitedBalance"))
                                  : std::max(0.0, overview.balance - overview.permanentBalance);
    overview.reservedBalance = pointsDouble(pointsField(json, "reservedBalance"));
    overview.availableBalance = pointsHasKey(json, "availableBalance")
                                    ? pointsDouble(pointsField(json, "availableBalance"))
                                    : overview.balance - overview.reservedBalance;
    overview.businessDate = pointsString(pointsField(json, "businessDate"));
    overview.timezone = pointsString(pointsField(json, "timezone"), QStringLiteral("Asia/Shanghai"));
    overview.calculatedAt = pointsDateTime(pointsField(json, "calculatedAt"));
    overview.expiringBalances = pointsList<ExpiringBalance>(pointsField(json, "expiringBalances"));
    return overview;
}

LimitedBalanceAllocation LimitedBalanceAllocation::fromJson(const Json& json) {
    return {.grantId = pointsString(pointsField(json, "grantId")),
            .amount = pointsDouble(pointsField(json, "amount")),
            .expiresOn = pointsString(pointsField(json, "expiresOn")),
            .expiresAt = pointsDateTime(pointsField(json, "expiresAt")),
            .sourceType = pointsString(pointsField(json, "sourceType")),
            .sourceId = pointsString(pointsField(json, "sourceId"))};
}

BalanceLedgerEntry BalanceLedgerEntry::fromJson(const Json& json) {
    const auto number = [&json](const char* key) { return pointsDouble(pointsField(json, key)); };
    const auto text = [&json](const char* key) { return pointsNullableString(pointsField(json, key)); };
    return {.logId = pointsInt(pointsField(json, "logId")),
            .changeType = pointsString(pointsField(json, "changeType")),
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
            .createdAt = pointsDateTime(pointsField(json, "createdAt")),
            .limitedAllocations = pointsList<LimitedBalanceAllocation>(pointsField(json, "limitedAllocations"))};
}

BalanceLedgerPage BalanceLedgerPage::fromJson(const Json& json) {
    BalanceLedgerPage page;
    page.content = pointsList<BalanceLedgerEntry>(pointsField(json, "content"));
    page.totalPages = pointsInt(pointsField(json, "totalPages"));
    page.totalElements = pointsInt(pointsField(json, "totalElements"));
    page.size = pointsInt(pointsField(json, "size"), 20);
    page.number = pointsInt(pointsField(json, "number"));
    page.first = pointsField(json, "first") == Json(true);
    page.last = pointsField(json, "last") == Json(true);
    page.numberOfElements = pointsInt(pointsField(json, "numberOfElements"), page.content.size());
    page.empty = pointsField(json, "empty") == Json(true);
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
