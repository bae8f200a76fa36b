#pragma once
// How long the change feed waits before its next poll.
#include <QString>

#include <chrono>
#include <optional>

namespace verdane {

// After a good answer.
inline constexpr std::chrono::milliseconds syncPollDelayAfterAnswer{500};

// After the `failureCount`-th failure in a row (1..6): 2^count seconds; for an
// error answer of the service (its status, and its "retry-after" header when
// there was one) 300 s for 404/405, 60 s for 401/403, and a larger whole
// number of retry-after seconds, kept between 1 and 300 s.
std::chrono::milliseconds syncPollDelayAfterFailure(int failureCount, std::optional<int> status,
                                                    std::optional<QString> retryAfter);

// After the `failureCount`-th failure in a row that never reached the service
// (no connection, or none that answered): 2 s, then every 3 s. The poll is the
// app's probe for the service coming back, and what waits offline (the record
// queue) is sent once an answer arrives, so it must notice within seconds.
std::chrono::milliseconds syncPollDelayWhileUnreachable(int failureCount);

}  // namespace verdane
