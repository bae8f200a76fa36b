#pragma once
// The AI points that one agent call needs, worked out from the agent's
// billing policy before anything is sent, in double precision with the
// policy's rounding.
#include "features/agent_center/domain/entities/ai_agent_entities.h"

namespace verdane {

// `chatAgent`: the agent's type is "CHAT"; `conversationStart`: the call opens a conversation.
double aiRequiredBalance(const AiBillingPolicy& policy, bool chatAgent, bool conversationStart, qint64 vipLevel);

// `value` rounded to `scale` places (clamped to 0..4) by `mode` ("DOWN", "FLOOR",
// "HALF_UP", "HALF_DOWN", "HALF_EVEN"; anything else rounds up). The product
// with the scale's factor is re-read from its 10-decimal text first, so that
// 1.1 x 100 counts as 110.
double aiRoundedAmount(qint64 scale, const QString& mode, double value);

}  // namespace verdane
