/*
 * Reads, resends and removes what the older stores hold for a check-in. Each coroutine takes its
 * own shared pointer to the store or repository before it waits, so that object stays alive while
 * the call is suspended even if this one is destroyed. The steps are separate on purpose of order:
 * send leaves the stored request alone, and the caller calls forget after an answer has come back.
 */
#include "features/checkins/application/checkin_legacy_records.h"

#include "features/checkins/application/checkin_editor_state.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"
#include "features/tavix/domain/tavix_draft_ids.h"
#include "features/tavix/domain/tavix_form_drafts.h"
#include "features/tavix/domain/tavix_legacy_checkins.h"

namespace verdane {

CheckinLegacyRecords::CheckinLegacyRecords(std::shared_ptr<CheckinSessionRepository> repository,
                                           std::shared_ptr<TavixFormDrafts> formDrafts,
                                           std::shared_ptr<TavixLegacyCheckins> requests)
    : repository_(std::move(repository)), formDrafts_(std::move(formDrafts)), requests_(std::move(requests)) {}

QCoro::Task<std::optional<PendingTavixCheckinRequest>> CheckinLegacyRecords::find(qint64 checkinId) const {
    const std::shared_ptr<TavixLegacyCheckins> requests = requests_;
    // A missing store reads as nothing found, so callers need no check of their own for a
    // signed-out user.
    if (!requests) {
        co_return std::nullopt;
    }
    auto finding = requests->find(checkinId);
    co_return co_await std::move(finding);
}

QCoro::Task<std::optional<Json>> CheckinLegacyRecords::formDraft(qint64 checkinId) const {
    const std::shared_ptr<TavixFormDrafts> drafts = formDrafts_;
    if (!drafts) {
        co_return std::nullopt;
    }
    auto loading = drafts->load(TavixDraftIds::checkin(checkinId));
    std::optional<Json> draft = co_await std::move(loading);
    // A draft without answers, or with answers that are not an object, is treated as no draft.
    // This is what lets takeFormDraft index the key directly.
    if (!draft || !draft->value("answers", Json()).is_object()) {
        co_return std::nullopt;
    }
    co_return draft;
}

// Needs a draft that formDraft returned: the lookup on a const object requires the answers key to
// exist.
void CheckinLegacyRecords::takeFormDraft(CheckinEditorState& state, const Json& formDraft) {
    state.answers = formDraft["answers"];
    // An empty set of answers leaves the form clean, so there is nothing to count as an edit.
    state.dirty = !state.answers.empty();
    const Json feedback = formDraft.value("requestFeedback", Json());
    // Anything but a true boolean, including a missing key, reads as no feedback wanted.
    state.feedbackRequested = feedback.is_boolean() && feedback.get<bool>();
    // The new generation makes the form rebuild from the answers just replaced.
    state.formGeneration += 1;
}

QCoro::Task<> CheckinLegacyRecords::removeFormDraft(qint64 checkinId) const {
    const std::shared_ptr<TavixFormDrafts> drafts = formDrafts_;
    if (!drafts) {
        co_return;
    }
    auto removing = drafts->remove(TavixDraftIds::checkin(checkinId));
    co_await std::move(removing);
}

QCoro::Task<TavixCheckinRecord> CheckinLegacyRecords::send(PendingTavixCheckinRequest request) const {
    // The stored request id and definition revision go out unchanged, so the service receives the
    // same request as before and not a new one.
    Json body{{"requestId", json::toStd(request.requestId)},
              {"definitionRevision", request.definitionRevision},
              {"answers", request.answers},
              {"requestFeedback", request.requestFeedback}};
    // The key is left out when there is no id, rather than sent as null.
    if (request.feedbackRequestId) {
        body["feedbackRequestId"] = json::toStd(*request.feedbackRequestId);
    }
    const std::shared_ptr<CheckinSessionRepository> repository = repository_;
    auto posting = repository->postRecord(request.checkinId, body);
    // A failed post throws from here, before any record is built, and the stored request remains
    // for another try.
    const Json answer = co_await std::move(posting);
    co_return TavixCheckinRecord::fromJson(answer);
}

QCoro::Task<> CheckinLegacyRecords::forget(QString requestId) const {
    const std::shared_ptr<TavixLegacyCheckins> requests = requests_;
    if (!requests) {
        co_return;
    }
    auto removing = requests->remove(std::move(requestId));
    co_await std::move(removing);
}

}  // namespace verdane
