// The slots of a stored calendar definition, as the service makes them: one per
// time entry and weekday on each business day (UTC+8) of the range, named by
// their time and plan (not by the time entry's id, which an edit may renew), open from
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

// The user's calendar: the stored one; for a user who never saved one an empty
// calendar, switched off at version 0; none when the state holds "calendar":
// null (a service without the calendar).
std::optional<Json> userCalendar(ServiceContext& context, const std::string& userId);

// The calendar's slots with startAt <= scheduledAt < endAt: made from its
// definition when it has one, else its stored ones.
Json calendarSchedule(ServiceContext& context, const std::string& userId, const Json& calendar, std::int64_t startAt,
                      std::int64_t endAt);

// The slot whose allocation is `allocationId`, seen as the occurrence it holds
// (status PENDING, COMPLETED, SHIFTED or CANCELED, and its calendarAllocationId),
// as it stands now; none when no slot of the user's calendar has that allocation.
std::optional<Json> calendarOccurrence(ServiceContext& context, const std::string& userId,
                                       const std::string& allocationId);

// The slots with startAt <= scheduledAt < endAt. `definition` as the client
// sends it, `plans` the calendar's plans, `entries` the user's entries map.
Json calendarSlots(const Json& definition, const Json& plans, const Json& entries, std::int64_t definedAt,
                   std::int64_t startAt, std::int64_t endAt, std::int64_t now);

// The service's refusal message of a definition, or none when it accepts it.
std::optional<std::string> calendarDefinitionRefusal(const Json& definition, const Json& plans);

}  // namespace verdane::test_service::practice
