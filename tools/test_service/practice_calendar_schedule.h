// The slots of a stored calendar definition, as the service makes them: one per
// time entry and weekday on each business day (UTC+8) of the range, open from
// the time less the early minutes until the day's next slot (the day's last
// one: the last window), each plan's items dealt in its itemOrder from the day
// the definition was saved, and the state by the service's clock and entries.
//
// State "practice_clock": {"now": epoch ms} sets the clock of the calendar
// endpoints; without it they use the real time.
#pragma once

#include "practice_state.h"

#include <optional>
#include <string>

namespace verdane::test_service::practice {

std::int64_t calendarNow(ServiceContext& context);

// The slots with startAt <= scheduledAt < endAt. `definition` as the client
// sends it, `plans` the calendar's plans, `entries` the user's entries map.
Json calendarSlots(const Json& definition, const Json& plans, const Json& entries, std::int64_t definedAt,
                   std::int64_t startAt, std::int64_t endAt, std::int64_t now);

// The service's refusal message of a definition, or none when it accepts it.
std::optional<std::string> calendarDefinitionRefusal(const Json& definition, const Json& plans);

}  // namespace verdane::test_service::practice
