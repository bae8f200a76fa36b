#pragma once
// How an agent's price and AI amounts are put into words, in the three
// interface languages.
#include "core/localization/app_localizations.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QString>

namespace verdane {

// Four decimals, then trailing zeros (and a bare point) removed: 2, 0.5, 1.2346, 0.
QString formatAiAmount(double amount);
// One line: "Free", the components joined with " · ", or the charge range.
QString aiPriceSummary(const AppLocalizations& texts, const AiBillingPolicy& policy);
// One line per component, then the minimum and maximum charge, joined with " · "; may be empty.
QString aiBillingDetails(const AppLocalizations& texts, const AiBillingPolicy& policy);
// A course agent without a price gives the course text "priceUnavailable".
QString aiAgentPriceSummary(const AppLocalizations& texts, const AiAgent& agent);

}  // namespace verdane
