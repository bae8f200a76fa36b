/*
 * Computes the wait before the next poll from the failures in a row and from what the service
 * answered, if it did.
 */
#include "features/foreground_sync/domain/sync_poll_delay.h"

#include <algorithm>

namespace verdane {

std::chrono::milliseconds syncPollDelayAfterFailure(int failureCount, std::optional<int> status,
                                                    std::optional<QString> retryAfter) {
    // The clamp bounds the shift: one failure gives 2 s, six or more give 64 s.
    const int count = std::clamp(failureCount, 1, 6);
    std::chrono::seconds delay{1 << count};
    if (!status) {
        return delay;
    }
    if (*status == 404 || *status == 405) {
        delay = std::chrono::seconds(300);
    } else if (*status == 401 || *status == 403) {
        delay = std::chrono::seconds(60);
    }
    // Retry-after can only lengthen the wait. After a first 503, "120" gives 120 s, "900" gives
    // 300 s, and "1" or a date leaves 2 s.
    if (retryAfter) {
        bool whole = false;
        const qlonglong seconds = retryAfter->trimmed().toLongLong(&whole);
        if (whole && seconds > delay.count()) {
            delay = std::chrono::seconds(std::clamp<qlonglong>(seconds, 1, 300));
        }
    }
    return delay;
}

std::chrono::milliseconds syncPollDelayWhileUnreachable(int failureCount) {
    return failureCount <= 1 ? std::chrono::seconds(2) : std::chrono::seconds(3);
}

}  // namespace verdane
