/*
 * Works out the balance a call needs and holds the billing policy's own calculations.
 * aiRequiredBalance picks the VIP multiplier, returns the cap straight away for usage-priced
 * policies that have one, and otherwise sums the flat components, rounds the sum and fits it
 * between minimum and maximum. Nothing here keeps state, so the same inputs give the same amount.
 */
#include "features/agent_center/domain/entities/ai_billing_preflight.h"

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

// These types are never part of the flat sum, because counts() returns false for them.
bool isUsageBased(const QString& type) {
    return type == QLatin1String("INPUT_TOKEN") || type == QLatin1String("OUTPUT_TOKEN") ||
           type == QLatin1String("IMAGE");
}

// Opening and follow-up prices exclude each other and apply to chat agents only. Unknown types add
// nothing.
bool counts(const QString& type, bool chatAgent, bool conversationStart) {
    if (type == QLatin1String("CALL")) {
        return true;
    }
    if (type == QLatin1String("NEW_CONVERSATION")) {
        return chatAgent && conversationStart;
    }
    if (type == QLatin1String("FOLLOW_UP")) {
        return chatAgent && !conversationStart;
    }
    return false;
}

double halfAwayFromZero(double value) { return std::round(value); }

bool isExactHalf(double value) { return value - std::floor(value) == 0.5; }

}  // namespace

// The default is set first, then numeric keys replace it. With "0", "2" and "5", level 3 takes the
// factor of "2". Starting at -1 rules out negative keys, and of equal keys the first wins.
double AiBillingPolicy::multiplierForVipLevel(qint64 level) const {
    double result = 1;
    for (const auto& [key, factor] : vipMultipliers) {
        if (key == QLatin1String("default")) {
            result = factor;
            break;
        }
    }
    qint64 best = -1;
    for (const auto& [key, factor] : vipMultipliers) {
        bool ok = false;
        const qint64 parsed = key.toLongLong(&ok);
        if (ok && parsed <= level && parsed > best) {
            result = factor;
            best = parsed;
        }
    }
    return result;
}

bool AiBillingPolicy::isAlwaysFree() const {
    return minimumCharge == 0 &&
           std::all_of(components.begin(), components.end(), [](const auto& c) { return c.unitPrice == 0; });
}

double aiRoundedAmount(qint64 scale, const QString& mode, double value) {
    const int places = int(std::clamp<qint64>(scale, 0, 4));
    const double factor = std::pow(10.0, places);
    const double product = QString::number(value * factor, 'f', 10).toDouble();
    double whole = 0;
    if (mode == QLatin1String("DOWN") || mode == QLatin1String("FLOOR")) {
        whole = std::floor(product);
    } else if (mode == QLatin1String("HALF_UP")) {
        whole = halfAwayFromZero(product);
    } else if (mode == QLatin1String("HALF_DOWN")) {
        // 2.5 gives 2, while 2.6 gives 3.
        whole = isExactHalf(product) ? std::floor(product) : halfAwayFromZero(product);
    } else if (mode == QLatin1String("HALF_EVEN")) {
        const double floor = std::floor(product);
        // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4.
        whole = isExactHalf(product) ? (std::fmod(floor, 2) == 0 ? floor : floor + 1) : halfAwayFromZero(product);
    } else {
        whole = std::ceil(product);
    }
    return whole / factor;
}

double aiRequiredBalance(const AiBillingPolicy& policy, bool chatAgent, bool conversationStart, qint64 vipLevel) {
    const double multiplier = policy.multiplierForVipLevel(vipLevel);
    const bool usageBased = std::any_of(policy.components.begin(), policy.components.end(),
                                        [](const auto& c) { return isUsageBased(c.type); });
    // The cap is returned as it stands, not multiplied. A multiplier of 0 falls through to the
    // sum.
    if (usageBased && policy.maximumCharge && multiplier > 0) {
        return *policy.maximumCharge;
    }
    double sum = 0;
    for (const AiBillingComponent& component : policy.components) {
        if (component.unitSize > 0 && counts(component.type, chatAgent, conversationStart)) {
            sum += component.unitPrice / component.unitSize;
        }
    }
    // A price of 5 per 2 units at 0.7 is 1.75; scale 1 with "CEILING" makes it 1.8. The second
    // pass matters for scales above 2: 0.1234 becomes 0.13.
    double result = aiRoundedAmount(policy.roundingScale, policy.roundingMode, sum * multiplier);
    result = aiRoundedAmount(2, policy.roundingMode, result);
    if (result < policy.minimumCharge) {
        result = policy.minimumCharge;
    }
    // Applied last, so the maximum wins over a larger minimum.
    if (policy.maximumCharge && result > *policy.maximumCharge) {
        result = *policy.maximumCharge;
    }
    return result;
}

}  // namespace verdane
