/*
 * Turns a billing policy into short texts in Simplified Chinese, Traditional Chinese and English,
 * the order in which each pick call gets its arguments. Amounts go through formatAiAmount first,
 * so they look the same in each text. aiAgentPriceSummary handles course agents without a policy
 * and passes the others to aiPriceSummary, which gives one headline price. aiBillingDetails lists
 * the components together with the minimum and maximum charge.
 */
#include "features/agent_center/presentation/widgets/ai_price_texts.h"

#include "core/localization/topic_texts.h"

#include <QRegularExpression>

namespace verdane {
namespace {

const QString kJoin = QStringLiteral(" · ");

// Chooses the wording by the component type. CALL, NEW_CONVERSATION and FOLLOW_UP show just the
// price; the others also name the unit size. An INPUT_TOKEN component with price 0.5 and size 1000
// reads "0.5 pts per 1000 input tokens".
QString componentSummary(const AppLocalizations& t, const AiBillingComponent& c) {
    const QString price = formatAiAmount(c.unitPrice);
    const QString size = formatAiAmount(c.unitSize);
    if (c.type == QLatin1String("CALL")) {
        return t.pick(price + QStringLiteral(" 点/次"), price + QStringLiteral(" 點/次"), price + QStringLiteral(" pts/use"));
    }
    if (c.type == QLatin1String("NEW_CONVERSATION")) {
        return t.pick(QStringLiteral("首轮 ") + price + QStringLiteral(" 点"), QStringLiteral("首輪 ") + price + QStringLiteral(" 點"),
                      QStringLiteral("First turn ") + price + QStringLiteral(" pts"));
    }
    if (c.type == QLatin1String("FOLLOW_UP")) {
        return t.pick(QStringLiteral("追问 ") + price + QStringLiteral(" 点"), QStringLiteral("追問 ") + price + QStringLiteral(" 點"),
                      QStringLiteral("Follow-up ") + price + QStringLiteral(" pts"));
    }
    if (c.type == QLatin1String("INPUT_TOKEN")) {
        return t.pick(QStringLiteral("每 ") + size + QStringLiteral(" 输入 Token ") + price + QStringLiteral(" 点"),
                      QStringLiteral("每 ") + size + QStringLiteral(" 輸入 Token ") + price + QStringLiteral(" 點"),
                      price + QStringLiteral(" pts per ") + size + QStringLiteral(" input tokens"));
    }
    if (c.type == QLatin1String("OUTPUT_TOKEN")) {
        return t.pick(QStringLiteral("每 ") + size + QStringLiteral(" 输出 Token ") + price + QStringLiteral(" 点"),
                      QStringLiteral("每 ") + size + QStringLiteral(" 輸出 Token ") + price + QStringLiteral(" 點"),
                      price + QStringLiteral(" pts per ") + size + QStringLiteral(" output tokens"));
    }
    if (c.type == QLatin1String("IMAGE")) {
        return t.pick(QStringLiteral("每 ") + size + QStringLiteral(" 张图片 ") + price + QStringLiteral(" 点"),
                      QStringLiteral("每 ") + size + QStringLiteral(" 張圖片 ") + price + QStringLiteral(" 點"),
                      price + QStringLiteral(" pts per ") + size + QStringLiteral(" images"));
    }
    // A type not listed above is still shown, under its raw name: type "X" with price 2 and size
    // 60 gives "X: 2 pts per 60 units".
    return t.pick(c.type + QStringLiteral("：每 ") + size + QStringLiteral(" 单位 ") + price + QStringLiteral(" 点"),
                  c.type + QStringLiteral("：每 ") + size + QStringLiteral(" 單位 ") + price + QStringLiteral(" 點"),
                  c.type + QStringLiteral(": ") + price + QStringLiteral(" pts per ") + size + QStringLiteral(" units"));
}

// Differs from componentSummary only in the wording of the three types without a unit size, so a
// new type needs a branch here only if its detail text should differ from its summary.
QString componentDetail(const AppLocalizations& t, const AiBillingComponent& c) {
    const QString price = formatAiAmount(c.unitPrice);
    if (c.type == QLatin1String("CALL")) {
        return t.pick(QStringLiteral("每次调用 ") + price + QStringLiteral(" 点"), QStringLiteral("每次呼叫 ") + price + QStringLiteral(" 點"),
                      price + QStringLiteral(" pts per call"));
    }
    if (c.type == QLatin1String("NEW_CONVERSATION")) {
        return t.pick(QStringLiteral("新会话 ") + price + QStringLiteral(" 点"), QStringLiteral("新對話 ") + price + QStringLiteral(" 點"),
                      QStringLiteral("New conversation: ") + price + QStringLiteral(" pts"));
    }
    if (c.type == QLatin1String("FOLLOW_UP")) {
        return t.pick(QStringLiteral("追问 ") + price + QStringLiteral(" 点"), QStringLiteral("追問 ") + price + QStringLiteral(" 點"),
                      QStringLiteral("Follow-up: ") + price + QStringLiteral(" pts"));
    }
    return componentSummary(t, c);
}

// The amount is text already, so a single price and a range such as "1–5" share this wording.
QString perUse(const AppLocalizations& t, const QString& amount) {
    return t.pick(amount + QStringLiteral(" 点/次"), amount + QStringLiteral(" 點/次"), amount + QStringLiteral(" pts/use"));
}

}  // namespace

QString formatAiAmount(double amount) {
    // Static, so the pattern is compiled once. The optional point lets a whole number lose its
    // point together with the zeros.
    static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
    // The fixed four decimals guarantee a point in a finite number, which keeps the zeros of the
    // whole part out of the match: 10 becomes "10.0000" and then "10", while 0.5 becomes "0.5000"
    // and then "0.5". Amounts that round to zero, such as 0.00004, end as "0".
    QString text = QString::number(amount, 'f', 4);
    const QRegularExpressionMatch match = trailing.match(text);
    // There is no match when the fourth decimal is not zero, as in "1.2346"; the text then stays
    // as it is.
    if (match.hasMatch()) {
        text.remove(match.capturedStart(), match.capturedLength());
    }
    return text;
}

// The order of the tests sets the priority: free first, then the components, then the charge
// range, and last the text for usage-based billing.
QString aiPriceSummary(const AppLocalizations& t, const AiBillingPolicy& policy) {
    if (policy.isAlwaysFree()) {
        return t.pick(QStringLiteral("免费"), QStringLiteral("免費"), QStringLiteral("Free"));
    }
    // With components present the minimum and maximum charge are left out of the summary;
    // aiBillingDetails shows them.
    if (!policy.components.empty()) {
        QStringList parts;
        for (const AiBillingComponent& component : policy.components) {
            parts.append(componentSummary(t, component));
        }
        return parts.join(kJoin);
    }
    const QString min = formatAiAmount(policy.minimumCharge);
    // With a maximum of 5, a minimum of 5 gives "5 pts/use", a minimum of 1 gives "1–5 pts/use"
    // and a minimum of 0 gives "Up to 5 pts/use".
    if (policy.maximumCharge) {
        const QString max = formatAiAmount(*policy.maximumCharge);
        if (*policy.maximumCharge == policy.minimumCharge) {
            return perUse(t, max);
        }
        if (policy.minimumCharge > 0) {
            return perUse(t, min + QStringLiteral("–") + max);
        }
        return t.pick(QStringLiteral("最高 ") + max + QStringLiteral(" 点/次"), QStringLiteral("最高 ") + max + QStringLiteral(" 點/次"),
                      QStringLiteral("Up to ") + max + QStringLiteral(" pts/use"));
    }
    // Reached only without a maximum: a minimum of 2 gives "From 2 pts/use", and a minimum of 0
    // falls through to the usage text.
    if (policy.minimumCharge > 0) {
        return t.pick(QStringLiteral("最低 ") + min + QStringLiteral(" 点/次"), QStringLiteral("最低 ") + min + QStringLiteral(" 點/次"),
                      QStringLiteral("From ") + min + QStringLiteral(" pts/use"));
    }
    return t.pick(QStringLiteral("按实际用量计费"), QStringLiteral("按實際用量計費"), QStringLiteral("Based on actual usage"));
}

// The result is empty when there are no components, no minimum above zero and no maximum, so a
// caller has to expect an empty text.
QString aiBillingDetails(const AppLocalizations& t, const AiBillingPolicy& policy) {
    QStringList lines;
    for (const AiBillingComponent& component : policy.components) {
        lines.append(componentDetail(t, component));
    }
    if (policy.minimumCharge > 0) {
        const QString min = formatAiAmount(policy.minimumCharge);
        lines.append(t.pick(QStringLiteral("最低收费 ") + min + QStringLiteral(" 点"), QStringLiteral("最低收費 ") + min + QStringLiteral(" 點"),
                            QStringLiteral("Minimum charge ") + min + QStringLiteral(" pts")));
    }
    // Tests whether a maximum is present, not its value, so a maximum of 0 is listed too, whereas
    // a minimum of 0 is not.
    if (policy.maximumCharge) {
        const QString max = formatAiAmount(*policy.maximumCharge);
        lines.append(t.pick(QStringLiteral("最高收费 ") + max + QStringLiteral(" 点"), QStringLiteral("最高收費 ") + max + QStringLiteral(" 點"),
                            QStringLiteral("Maximum charge ") + max + QStringLiteral(" pts")));
    }
    return lines.join(kJoin);
}

QString aiAgentPriceSummary(const AppLocalizations& t, const AiAgent& agent) {
    // Decided before the policy is read, so a course agent without one is not described by the
    // values its billingPolicy happens to hold.
    if (agent.courseId && !agent.hasBillingPolicy) {
        return courseChatText(t, QStringLiteral("priceUnavailable"));
    }
    return aiPriceSummary(t, agent.billingPolicy);
}

}  // namespace verdane
