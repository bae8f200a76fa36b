/*
 * Runs a chain of single timers instead of a repeating one: schedule() starts a timer when the
 * editor's state allows it, the timer starts poll(), and a successful poll() calls schedule()
 * again. The count of reads lives in the editor's state, so the controller can reset it.
 */
#include "features/checkins/application/checkin_advice_poll.h"

#include "core/di/guard.h"
#include "core/utils/one_shot_timers.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"

#include <chrono>

namespace verdane {
namespace {

constexpr std::chrono::milliseconds kAdvicePollInterval{3000};
constexpr int kMaxAdvicePolls = 30;

}  // namespace

CheckinAdvicePoll::CheckinAdvicePoll(std::shared_ptr<CheckinSessionRepository> repository,
                                     std::shared_ptr<OneShotTimers> timers, CheckinEditorAccess editor,
                                     std::function<void(const CheckinSession&)> takeRefreshed)
    : repository_(std::move(repository)),
      timers_(std::move(timers)),
      editor_(std::move(editor)),
      takeRefreshed_(std::move(takeRefreshed)) {}

// Defined here because the header only forward-declares PendingTimer, and unique_ptr needs the
// full type to destroy it.
CheckinAdvicePoll::~CheckinAdvicePoll() = default;

bool CheckinAdvicePoll::adviceNewlyFinished(const std::optional<CheckinSession>& before, const CheckinSession& after) {
    for (const CheckinAdvice& advice : after.advices()) {
        if (!advice.finished()) {
            continue;
        }
        bool known = false;
        if (before) {
            for (const CheckinAdvice& old : before->advices()) {
                // Known means the same advice with the same status: one that was unfinished before
                // and is SUCCEEDED now gives true, one finished alike in both gives false.
                known = known || (old.sameAdvice(advice) && old.status() == advice.status());
            }
        }
        if (!known) {
            return true;
        }
    }
    return false;
}

void CheckinAdvicePoll::stop() { timer_.reset(); }

void CheckinAdvicePoll::schedule() {
    timer_.reset();
    const CheckinEditorState& s = editor_.state();
    // With pollCount at 29 one more read is set; at 30 none is.
    if (editor_.closed() || s.busy || s.pendingRecord || s.unconfirmedSessionId || !s.session ||
        s.session->pendingRounds() == 0 || s.pollCount >= kMaxAdvicePolls || !s.appResumed) {
        return;
    }
    timer_ = timers_->start(kAdvicePollInterval, [this] { tasks_.start(poll()); });
}

QCoro::Task<> CheckinAdvicePoll::poll() {
    const auto self = guardOf(this);
    // Counted before the read, so a failed or dropped read uses up a turn too.
    editor_.update([](CheckinEditorState& s) { s.pollCount += 1; });
    const std::optional<CheckinSession> before = editor_.state().session;
    if (!before) {
        co_return;
    }
    try {
        auto reading = repository_->get(before->id());
        const CheckinSession newer = co_await std::move(reading);
        // An action that began during the wait takes over, and this result is dropped; the
        // controller's run() calls schedule() again when the action ends.
        if (!self || editor_.state().busy) {
            co_return;
        }
        const bool finished = adviceNewlyFinished(before, newer);
        takeRefreshed_(newer);
        if (finished) {
            editor_.update([](CheckinEditorState& s) { s.revealAdviceSerial += 1; });
        }
        schedule();
    } catch (...) {
        if (!self) {
            co_return;
        }
        const std::exception_ptr error = std::current_exception();
        editor_.update([&](CheckinEditorState& s) { s.error = error; });
    }
}

}  // namespace verdane
