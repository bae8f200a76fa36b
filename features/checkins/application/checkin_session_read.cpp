/*
 * Reads one session through the repository and publishes loading, then the data or the error; a
 * generation number decides which of several overlapping reads may publish.
 */
#include "features/checkins/application/checkin_session_read.h"

#include "core/di/guard.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"

namespace verdane {

CheckinSessionRead::CheckinSessionRead(std::shared_ptr<CheckinSessionRepository> repository, QString sessionId)
    : StateNotifier(std::nullopt), repository_(std::move(repository)), sessionId_(std::move(sessionId)) {}

void CheckinSessionRead::read(bool again) {
    // A failed or running read counts as state too, so a retry must pass `again`.
    if (state() && !again) {
        return;
    }
    setState(AsyncValue<CheckinSession>::loading());
    tasks_.start(run());
}

QCoro::Task<> CheckinSessionRead::run() {
    const auto self = guardOf(this);
    const int generation = ++generation_;
    auto reading = AsyncValue<CheckinSession>::guard(repository_->get(sessionId_));
    AsyncValue<CheckinSession> value = co_await std::move(reading);
    // An overtaken read drops its answer here.
    if (self && generation == generation_) {
        setState(std::move(value));
    }
}

}  // namespace verdane
