// The coffee review's price quote: 0.5 points per action, payable when the
// account's AI points cover it. A Daily quote prices the actions the user
// recorded today (the business day at UTC+8, by the service's clock) and is
// refused with "NO_ACTIONS_TODAY" when there are none; a Pro quote prices the
// ids it is given. The analysis stream itself is in ai_stream_endpoints.cpp.
#include "ai_agent_state.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "session_user.h"

#include <chrono>

namespace verdane::test_service {
namespace {

constexpr std::int64_t kCoffeeDayMs = 86400000;
constexpr std::int64_t kCoffeeUtc8Ms = 28800000;

std::size_t actionsRecordedToday(ServiceContext& context, const std::string& user) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t dayStart = ((now + kCoffeeUtc8Ms) / kCoffeeDayMs) * kCoffeeDayMs - kCoffeeUtc8Ms;
    const AiJson actions = context.state.read("actions");
    std::size_t count = 0;
    if (actions.is_object() && actions.contains(user) && actions[user].is_object()) {
        for (const auto& [id, action] : actions[user].items()) {
            const AiJson& at = action.contains("timestamp") ? action["timestamp"] : action["createdAt"];
            if (at.is_number_integer() && at.get<std::int64_t>() >= dayStart &&
                at.get<std::int64_t>() < dayStart + kCoffeeDayMs) {
                ++count;
            }
        }
    }
    return count;
}

Answer coffeeQuote(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const AiJson body = AiJson::parse(request.body, nullptr, false);
    const bool pro = body.is_object() && body.contains("actionIds") && body["actionIds"].is_array();
    const std::size_t count = pro ? body["actionIds"].size() : actionsRecordedToday(context, *user);
    if (count == 0) {
        return envelopeFailure(400, "今天还没有行为记录", "NO_ACTIONS_TODAY");
    }
    const double charge = 0.5 * double(count);
    return withAiUser(context, *user, [&](AiJson& own) {
        return envelopeAnswer({{"maximumCharge", charge},
                               {"minimumCharge", charge},
                               {"actionCount", count},
                               {"sufficientBalance", own.value("balance", 0.0) >= charge}});
    });
}

const EndpointRegistration coffeeEndpoints{
    {"POST", "/api/llm/agent/multiple-action-analysis/quote", coffeeQuote},
};

}  // namespace
}  // namespace verdane::test_service
