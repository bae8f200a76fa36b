/*
 * Brings the editor back in step after a submission whose outcome it does not know. schedule arms
 * one timer, whose callback counts the try and hands over to steps_.start; recoverPending then
 * replays the journal's record or reads the session back through readConfirmedSession. Both go on
 * through the editor's own steps, with flush for a draft and afterClosed for most other outcomes.
 * The shared state belongs to the editor and changes through editor_.update, and the coroutines
 * check their guard after a suspension before they touch members again.
 */
#include "features/checkins/application/checkin_submission_recovery.h"

#include "core/di/guard.h"
#include "core/utils/one_shot_timers.h"
#include "features/checkins/application/checkin_revision_conflict.h"
#include "features/checkins/domain/checkin_journal_rules.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"

#include <chrono>

namespace verdane {

CheckinSubmissionRecovery::CheckinSubmissionRecovery(qint64 checkinId, std::shared_ptr<CheckinSessionRepository> repository,
                                                     std::shared_ptr<OneShotTimers> timers, CheckinEditorAccess editor,
                                                     Steps steps)
    : checkinId_(checkinId),
      repository_(std::move(repository)),
      timers_(std::move(timers)),
      editor_(std::move(editor)),
      steps_(std::move(steps)) {}

CheckinSubmissionRecovery::~CheckinSubmissionRecovery() = default;

void CheckinSubmissionRecovery::stop() { timer_.reset(); }

void CheckinSubmissionRecovery::schedule(bool immediate) {
    const CheckinEditorState& s = editor_.state();
    // With nothing left to recover the count starts over, so the next lost submission does not
    // inherit a long wait.
    if (!s.pendingRecord && !s.unconfirmedSessionId) {
        editor_.update([](CheckinEditorState& next) { next.recoveryAttempts = 0; });
    }
    // A timer already waiting is kept, so even an immediate request does not shorten its wait.
    if (editor_.closed() || !s.appResumed || s.initialLoading || s.busy || !s.canAutoRecover() ||
        (timer_ && timer_->active())) {
        return;
    }
    const std::chrono::milliseconds delay =
        immediate ? std::chrono::milliseconds(0) : std::chrono::milliseconds(checkinRecoveryDelay(s.recoveryAttempts));
    timer_ = timers_->start(delay, [this] {
        // Drops the fired timer first, so timer_ is set only while a try is still waiting.
        timer_.reset();
        const CheckinEditorState& now = editor_.state();
        // Checked again because the app may have left the front, or an action may have started,
        // during the wait.
        if (editor_.closed() || !now.appResumed || now.busy || !now.canAutoRecover()) {
            return;
        }
        // Immediate tries count as well: after one made at 0, the next wait is chosen with 1.
        editor_.update([](CheckinEditorState& next) { next.recoveryAttempts += 1; });
        steps_.start();
    });
}

QCoro::Task<> CheckinSubmissionRecovery::recoverPending() {
    const auto self = guardOf(this);
    // A journaled record goes first; the read back is for a write that has only its session id
    // left.
    if (!editor_.state().pendingRecord && editor_.state().unconfirmedSessionId) {
        auto readingBack = readConfirmedSession();
        co_await std::move(readingBack);
        co_return;
    }
    auto replaying = repository_->recover(checkinId_);
    const Json answer = co_await std::move(replaying);
    if (!self) {
        co_return;
    }
    // Reached only when the replay did not throw, so a failed try leaves the record in place for
    // the next one.
    editor_.update([](CheckinEditorState& s) { s.pendingRecord.reset(); });
    // An answer that is no full session cannot be taken over. If the editor has a session, that
    // one is read back by id instead; otherwise only the poll count is reset.
    if (!answer.is_object() || !answer.value("sessionId", Json()).is_string() || !answer.contains("revisions")) {
        if (editor_.state().session) {
            editor_.update([](CheckinEditorState& s) {
                s.unconfirmedSessionId = s.session->id();
                s.retryable = true;
            });
            auto readingBack = readConfirmedSession();
            co_await std::move(readingBack);
        }
    } else {
        const CheckinSession session = CheckinSession::fromJson(answer);
        editor_.update([&](CheckinEditorState& s) { s.session = session; });
        // A draft needs its definition, which readConfirmedSession fetches when missing. The
        // branches below still work with the replayed `session`.
        if (!editor_.state().definition && session.status() == QStringLiteral("DRAFT")) {
            editor_.update([&](CheckinEditorState& s) {
                s.unconfirmedSessionId = session.id();
                s.retryable = true;
            });
            auto readingBack = readConfirmedSession();
            co_await std::move(readingBack);
            if (!self) {
                co_return;
            }
        }
        // The definition is refreshed before the draft update is finished. A canceled session
        // without a draftUpdate takes the afterClosed branch.
        if (session.status() == QStringLiteral("CANCELED") && editor_.state().draftUpdate) {
            auto refreshing = steps_.refreshDefinition();
            co_await std::move(refreshing);
            if (!self) {
                co_return;
            }
            auto finishing = steps_.finishDraftUpdate(session);
            co_await std::move(finishing);
        } else if (session.status() == QStringLiteral("DRAFT")) {
            // Sets dirty and conflict from the replayed answers before flush runs.
            editor_.update([&](CheckinEditorState& s) { CheckinRevisionConflict::takeReplayed(s, session); });
            auto flushing = steps_.flush();
            co_await std::move(flushing);
        } else {
            auto closing = steps_.afterClosed();
            co_await std::move(closing);
        }
    }
    if (self) {
        editor_.update([](CheckinEditorState& s) { s.pollCount = 0; });
    }
}

QCoro::Task<> CheckinSubmissionRecovery::readConfirmedSession() {
    const auto self = guardOf(this);
    // Copied, as the state may change while the read is suspended.
    const std::optional<QString> id = editor_.state().unconfirmedSessionId;
    if (!id) {
        co_return;
    }
    auto reading = repository_->get(*id);
    const CheckinSession session = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    if (!editor_.state().definition) {
        auto refreshing = steps_.refreshDefinition();
        co_await std::move(refreshing);
        if (!self) {
            co_return;
        }
    }
    // Gives takeRefreshed a session in the state to work with.
    if (!editor_.state().session) {
        editor_.update([&](CheckinEditorState& s) { s.session = session; });
    }
    steps_.takeRefreshed(session);
    // The id is cleared only after the read succeeded; an exception above keeps it for another
    // try.
    editor_.update([](CheckinEditorState& s) {
        s.unconfirmedSessionId.reset();
        s.retryable = true;
    });
    if (session.status() == QStringLiteral("DRAFT")) {
        auto flushing = steps_.flush();
        co_await std::move(flushing);
    } else {
        auto closing = steps_.afterClosed();
        co_await std::move(closing);
    }
    if (self) {
        editor_.update([](CheckinEditorState& s) {
            s.pollCount = 0;
            s.revealAdviceSerial += 1;
        });
    }
}

}  // namespace verdane
