/*
 * Starts a timer that fails the given signal with a timeout error once the limit has passed; the
 * caller holds the timer.
 */
#include "features/read_aloud/infrastructure/limited_call.h"

namespace verdane {

std::unique_ptr<PendingTimer> failAfter(OneShotTimers& timers, std::chrono::milliseconds limit,
                                        std::shared_ptr<OneShotSignal> signal) {
    return timers.start(limit, [signal] {
        signal->fail(std::make_exception_ptr(SpeechError(speech_error_codes::timedOut)));
    });
}

}  // namespace verdane
