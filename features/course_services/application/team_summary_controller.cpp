/*
 * Moves a team summary between the service, the device draft and one form state. load picks the
 * form, the answers and any unfinished send; changed schedules a draft write; save, recover and
 * reconcile raise busy, talk to the repository, reload, and lower busy last. draftKey is the gate:
 * until load or the fallback has set it, no draft is written and no send starts. The coroutines
 * hold their own repository pointer and check a guard before touching the state again, because the
 * controller may be gone when they resume.
 */
#include "features/course_services/application/team_summary_controller.h"

#include "core/di/guard.h"
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/platform/settled.h"
#include "features/course_services/domain/course_service_journal.h"
#include "features/course_services/infrastructure/course_service_repository.h"
#include "features/tavix/domain/entities/tavix_form_schema.h"
#include "features/tavix/domain/tavix_answer_validation.h"

namespace verdane {
namespace {

// Version 0 stands for a summary without a submission. Drafts and expectedVersion both take their
// version from here, so a first draft and a first send agree on 0.
Json summaryVersion(const std::optional<TeamSummarySubmission>& submission) {
    return submission ? submission->version() : Json(0);
}

// Treats a value that is not an object as absent, so load falls through to empty answers instead
// of handing the form something it cannot index by field.
std::optional<Json> summaryObjectOnly(std::optional<Json> value) {
    return value && value->is_object() ? std::move(value) : std::nullopt;
}

std::optional<TeamSummaryDefinition> summaryEntryDefinition(const std::optional<TeamSummaryAvailable>& entry) {
    return entry ? entry->definition() : std::nullopt;
}

std::optional<TeamSummaryDraft> summaryDraftOf(const std::optional<Json>& stored) {
    return stored ? std::optional(TeamSummaryDraft::fromJson(*stored)) : std::nullopt;
}

std::optional<TeamSummaryPending> summaryPendingOf(const std::optional<Json>& stored) {
    return stored ? std::optional(TeamSummaryPending::fromJson(*stored)) : std::nullopt;
}

}  // namespace

TeamSummaryController::TeamSummaryController(std::shared_ptr<CourseServiceRepository> repository,
                                             std::optional<TeamSummaryAvailable> entry,
                                             std::optional<QString> submissionId,
                                             std::shared_ptr<OneShotTimers> timers,
                                             std::function<void()> refreshSummaries)
    : StateNotifier<TeamSummaryState>(TeamSummaryState{}), repository_(std::move(repository)),
      entry_(std::move(entry)), submissionId_(std::move(submissionId)), timers_(std::move(timers)),
      refreshSummaries_(std::move(refreshSummaries)) {}

TeamSummaryController::~TeamSummaryController() = default;

// Lets go of the timer before the base class disposes, so no delayed draft write stays scheduled
// by a disposed controller.
void TeamSummaryController::dispose() {
    draftTimer_.reset();
    StateNotifier<TeamSummaryState>::dispose();
}

void TeamSummaryController::showError(std::exception_ptr error) {
    update([&](TeamSummaryState& s) { s.error = std::move(error); });
}

bool TeamSummaryController::submitted() const { return state().submission && state().submission->submitted(); }

// Needs an available entry, so a form restored by fallBackToDraft, or loaded while the listing
// failed, is read-only. A pending send or a conflicting draft also locks it until it is resolved.
bool TeamSummaryController::editable() const {
    const TeamSummaryState& s = state();
    return s.available && s.available->canSubmit() && !submitted() && !s.pending && !s.busy && !s.conflictingDraft;
}

bool TeamSummaryController::valid() const {
    const Json& schema = state().definition ? state().definition->formSchema() : Json();
    return validateTavixAnswers(TavixFormSchema::fromJson(schema), state().answers).isValid();
}

bool TeamSummaryController::canReconcile() const {
    return state().pending && state().pending->releasable();
}

// With keepDraft the answers, dirty and formGeneration stay as they are, unless the submission is
// already submitted and nothing is pending. A failure ends up in the state's error and is not
// thrown to the caller.
QCoro::Task<> TeamSummaryController::load(bool keepDraft) {
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    std::exception_ptr failure;
    try {
        std::optional<TeamSummarySubmission> submission;
        // The id given at construction wins, then the submission already in state, then the entry.
        // The second source lets a reload after a first save find the submission that save
        // created.
        std::optional<QString> knownId = submissionId_;
        if (!knownId && state().submission) {
            knownId = state().submission->submissionId();
        }
        if (!knownId && entry_) {
            knownId = entry_->submissionId();
        }
        if (knownId) {
            auto reading = repository->submission(*knownId);
            submission = TeamSummarySubmission::fromJson(co_await std::move(reading));
            if (!self) {
                co_return;
            }
        }
        // A submission, when there is one, supplies both ids by itself; the entry is consulted
        // only without one. The pair selects the listing entry and forms the draft key, so loading
        // stops if either is missing.
        const std::optional<TeamSummaryDefinition> entryDefinition = summaryEntryDefinition(entry_);
        const std::optional<qint64> summaryId =
            submission ? submission->summaryId() : (entryDefinition ? entryDefinition->summaryId() : std::nullopt);
        const std::optional<qint64> termId =
            submission ? submission->termId() : (entry_ ? entry_->termId() : std::nullopt);
        if (!summaryId || !termId) {
            throw FormatException(QStringLiteral("服务总结数据不完整"));
        }
        std::vector<Json> list;
        std::exception_ptr listFailure;
        try {
            auto listing = repository->available();
            list = co_await std::move(listing);
        } catch (...) {
            // Without a submission the listing is the only live source, so its failure ends the
            // load. With one, the form still opens and the failure is shown beside it.
            if (!submission) {
                throw;
            }
            listFailure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        std::optional<TeamSummaryAvailable> available;
        for (const Json& each : list) {
            const TeamSummaryAvailable candidate = TeamSummaryAvailable::fromJson(each);
            const std::optional<TeamSummaryDefinition> candidateDefinition = candidate.definition();
            // Both ids must match, as the same summary may be listed for another term. The wanted
            // ids are known to be set here, so a candidate lacking one cannot match.
            if (candidateDefinition && candidateDefinition->summaryId() == summaryId && candidate.termId() == termId) {
                available = candidate;
                break;
            }
        }
        // The listing may know of a submission that neither the constructor nor the state did; it
        // is read now so that its version and answers take part in the choices below.
        if (!submission && available && available->submissionId()) {
            auto reading = repository->submission(*available->submissionId());
            submission = TeamSummarySubmission::fromJson(co_await std::move(reading));
            if (!self) {
                co_return;
            }
        }
        // The submission's own snapshot comes first, so its answers are shown with the form stored
        // beside them; the listing and then the opening entry serve only when it has none.
        std::optional<Json> written = submission ? submission->definitionSnapshotJson() : std::nullopt;
        if (!written && available) {
            written = available->definitionJson();
        }
        if (!written && entry_) {
            written = entry_->definitionJson();
        }
        if (!written) {
            throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
        }
        // A definition that is not an object is refused with the same format error.
        const TeamSummaryDefinition definition = TeamSummaryDefinition::fromJson(*written);
        const QString key = teamSummaryKey(*summaryId, *termId);
        auto draftRead = repository->draft(courseServiceJournal::summaryDrafts, key);
        const std::optional<TeamSummaryDraft> draft = summaryDraftOf(co_await std::move(draftRead));
        auto pendingRead = repository->pending(key);
        const std::optional<TeamSummaryPending> pending = summaryPendingOf(co_await std::move(pendingRead));
        if (!self) {
            co_return;
        }
        const bool isSubmitted = submission && submission->submitted();
        std::optional<TeamSummaryDraft> conflicting;
        // A draft conflicts when its version or form differs from the current one, for example a
        // draft written at version 0 once the submission has another version. Submitted summaries
        // and pending sends skip the check, since their answers are not taken from the draft for a
        // new send.
        if (!isSubmitted && !pending && draft && !draft->writtenAgainst(summaryVersion(submission), definition)) {
            conflicting = draft;
        }
        update([&](TeamSummaryState& s) {
            s.submission = submission;
            s.available = available;
            s.definition = definition;
            s.pending = pending;
            s.draftKey = key;
            s.previousDraft = draft ? draft->previousDraft() : std::nullopt;
            s.conflictingDraft = conflicting;
            // Once submitted with nothing pending, the service's answers replace whatever the form
            // holds, even with keepDraft.
            if (isSubmitted && !pending) {
                s.answers = submission->answersJson().value_or(Json::object());
                s.dirty = false;
                ++s.formGeneration;
            } else if (!keepDraft) {
                // The answers of an unfinished send come first, then the draft, then the
                // submission, then an empty object. The pending ones lead because they are what
                // recover would replay.
                std::optional<Json> answers = pending ? pending->answers() : std::nullopt;
                if (!answers && draft) {
                    answers = draft->answers();
                }
                if (!answers && submission) {
                    answers = summaryObjectOnly(submission->answersJson());
                }
                s.answers = answers.value_or(Json::object());
                // A stored draft counts as unsent work, so canPop stays false after loading one
                // and the page has to go through leave.
                s.dirty = draft.has_value();
                ++s.formGeneration;
            }
            s.loading = false;
            s.error = listFailure;
        });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // The draft is restored before the error is set, because a failed load should still show the
    // user's stored answers where it can.
    auto falling = fallBackToDraft();
    co_await std::move(falling);
    if (!self) {
        co_return;
    }
    update([&](TeamSummaryState& s) {
        s.error = failure;
        s.loading = false;
    });
}

// Rebuilds the form from the device alone. It needs both ids for the key and a draft that carries
// its definition; lacking any of these it leaves the state untouched. Its own failures are
// swallowed so that load reports the original one.
QCoro::Task<> TeamSummaryController::fallBackToDraft() {
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    std::optional<qint64> summaryId = state().submission ? state().submission->summaryId() : std::nullopt;
    if (!summaryId && state().definition) {
        summaryId = state().definition->summaryId();
    }
    if (const std::optional<TeamSummaryDefinition> entryDefinition = summaryEntryDefinition(entry_);
        !summaryId && entryDefinition) {
        summaryId = entryDefinition->summaryId();
    }
    std::optional<qint64> termId = state().submission ? state().submission->termId() : std::nullopt;
    if (!termId && entry_) {
        termId = entry_->termId();
    }
    if (!summaryId || !termId) {
        co_return;
    }
    try {
        const QString key = teamSummaryKey(*summaryId, *termId);
        auto draftRead = repository->draft(courseServiceJournal::summaryDrafts, key);
        const std::optional<TeamSummaryDraft> draft = summaryDraftOf(co_await std::move(draftRead));
        auto pendingRead = repository->pending(key);
        const std::optional<TeamSummaryPending> pending = summaryPendingOf(co_await std::move(pendingRead));
        const std::optional<TeamSummaryDefinition> definition = draft ? draft->definition() : std::nullopt;
        if (!self || !definition) {
            co_return;
        }
        update([&](TeamSummaryState& s) {
            s.definition = definition;
            // Clearing the entry makes editable() false: without the service it is unknown whether
            // the summary may still be submitted.
            s.available.reset();
            s.pending = pending;
            s.draftKey = key;
            const std::optional<Json> answers = pending ? pending->answers() : std::nullopt;
            s.answers = answers ? *answers : draft->answers().value_or(Json::object());
            // The answers shown were just read from storage, so there is nothing to write back.
            s.dirty = false;
            ++s.formGeneration;
        });
    } catch (...) {
    }
}

void TeamSummaryController::changed(TavixAnswers answers) {
    update([&](TeamSummaryState& s) {
        s.answers = std::move(answers);
        s.dirty = true;
    });
    // Each change replaces the held timer: with changes at 0 ms and 200 ms, the one kept is due at
    // 500 ms. The callback checks the guard because it may fire after the controller has gone.
    draftTimer_ = timers_->start(draftDelay, [self = guardOf(this)] {
        if (!self) {
            return;
        }
        self->tasks_.start(self->persistShowingFailure());
    });
}

// Does nothing while a conflicting draft is set aside, since writing under the same key would
// overwrite it before the user has looked at it. A failed write is thrown to the caller.
QCoro::Task<> TeamSummaryController::persist() {
    const TeamSummaryState& s = state();
    if (!s.draftKey || s.conflictingDraft || !s.dirty) {
        co_return;
    }
    // The document is built before the first suspension, so later typing cannot alter what this
    // write stores. The lambda owns copies of all it needs and does not reach back into the
    // controller.
    const Json draft =
        TeamSummaryDraft::written(s.answers, s.definition, summaryVersion(s.submission), s.previousDraft).toJson();
    const std::shared_ptr<AccountDocumentStore> documents = repository_->documents();
    const QString key = *s.draftKey;
    auto writing = drafts_.run([documents, key, draft]() {
        return documents->put(courseServiceJournal::summaryDrafts, key, draft);
    });
    co_await std::move(writing);
}
// For callers that have nobody to catch an exception, such as the timer: settled turns the failure
// of persist into a value, which is then shown in the state.
QCoro::Task<> TeamSummaryController::persistShowingFailure() {
    const auto self = guardOf(this);
    auto writing = settled(persist());
    const Settled<void> written = co_await std::move(writing);
    if (self && written.error) {
        showError(written.error);
    }
}

// Writes the draft, sends the answers, drops the draft and reloads. A call made while busy returns
// without sending, so two taps give one send.
QCoro::Task<> TeamSummaryController::save(bool submit, TavixAnswers answers) {
    if (!state().draftKey || state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    const QString key = *state().draftKey;
    update([&](TeamSummaryState& s) {
        s.answers = answers;
        s.busy = true;
        s.error = nullptr;
    });
    // No timed write may start during the send; the explicit persist below takes its place.
    draftTimer_.reset();
    std::exception_ptr failure;
    try {
        auto writing = persist();
        co_await std::move(writing);
        if (!self) {
            co_return;
        }
        // Remembers the stored draft as it was before the send, so that dropDraft is told exactly
        // which text the service has received.
        auto draftRead = repository->draft(courseServiceJournal::summaryDrafts, key);
        const std::optional<Json> draft = co_await std::move(draftRead);
        if (!self) {
            co_return;
        }
        const std::optional<qint64> summaryId = state().definition ? state().definition->summaryId() : std::nullopt;
        // The term comes from the available entry alone, so a form restored from the device is
        // refused here, before anything is sent.
        const std::optional<qint64> termId = state().available ? state().available->termId() : std::nullopt;
        if (!summaryId || !termId) {
            throw FormatException(QStringLiteral("服务总结数据不完整"));
        }
        Json body = Json::object();
        body["expectedVersion"] = summaryVersion(state().submission);
        body["action"] = submit ? "SUBMIT" : "SAVE_DRAFT";
        body["answers"] = answers;
        auto sending = repository->sendSummary(*summaryId, *termId, std::move(body));
        const TeamSummarySubmission answer = TeamSummarySubmission::fromJson(co_await std::move(sending));
        // Runs before the guard check on purpose: once the service has answered, the draft is
        // obsolete even if the page was closed meanwhile.
        if (draft) {
            auto removing = repository->dropDraft(courseServiceJournal::summaryDrafts, key, *draft);
            co_await std::move(removing);
        }
        if (!self) {
            co_return;
        }
        // Must precede the reload: load takes the submission id from this state, and load(true)
        // leaves dirty as it finds it.
        update([&](TeamSummaryState& s) {
            s.submission = answer;
            s.dirty = false;
            s.pending.reset();
        });
        // A failed reload lands in the state's error without throwing, so a send that succeeded is
        // not handled as failed and the summaries are still refreshed.
        auto reloading = load(true);
        co_await std::move(reloading);
        if (!self) {
            co_return;
        }
        refreshSummaries_();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showError(failure);
        std::optional<TeamSummaryPending> pending;
        // The failed send may have left a pending record, which locks the form through editable().
        // If it cannot be read it counts as none, and the send's error stays on display.
        try {
            auto reading = repository->pending(key);
            pending = summaryPendingOf(co_await std::move(reading));
        } catch (...) {
            pending.reset();
        }
        if (!self) {
            co_return;
        }
        update([&](TeamSummaryState& s) { s.pending = std::move(pending); });
    }
    // Lowered last, after pending is known, so no new send can slip in between the failure and the
    // lock.
    update([](TeamSummaryState& s) { s.busy = false; });
}

// Replays the unfinished send stored under the key, then follows the same path as a successful
// save.
QCoro::Task<> TeamSummaryController::recover() {
    if (!state().draftKey || state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    const QString key = *state().draftKey;
    update([](TeamSummaryState& s) {
        s.busy = true;
        s.error = nullptr;
    });
    draftTimer_.reset();
    std::exception_ptr failure;
    try {
        // Waits for draft writes already queued, so the draft read next is the latest and no late
        // write brings it back after the removal.
        auto waiting = drafts_.settled();
        co_await std::move(waiting);
        auto draftRead = repository->draft(courseServiceJournal::summaryDrafts, key);
        const std::optional<Json> draft = co_await std::move(draftRead);
        auto replaying = repository->recover(key);
        const TeamSummarySubmission answer = TeamSummarySubmission::fromJson(co_await std::move(replaying));
        if (draft) {
            auto removing = repository->dropDraft(courseServiceJournal::summaryDrafts, key, *draft);
            co_await std::move(removing);
        }
        if (!self) {
            co_return;
        }
        update([&](TeamSummaryState& s) {
            s.submission = answer;
            s.pending.reset();
            s.dirty = false;
        });
        // Unlike save, this reload replaces the form's answers, because the replayed send decides
        // what the submission now holds.
        auto reloading = load(false);
        co_await std::move(reloading);
        if (!self) {
            co_return;
        }
        refreshSummaries_();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Sets the error only for a failure caught here, so one that load recorded is not wiped.
    update([&](TeamSummaryState& s) {
        if (failure) {
            s.error = failure;
        }
        s.busy = false;
    });
}

// Gives up a refused send while keeping the typed answers, so that they can be corrected and sent
// again.
QCoro::Task<> TeamSummaryController::reconcile() {
    if (!state().draftKey || state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    const QString key = *state().draftKey;
    const std::optional<QString> submissionId =
        state().submission ? state().submission->submissionId() : std::nullopt;
    update([](TeamSummaryState& s) { s.busy = true; });
    std::exception_ptr failure;
    try {
        // The results of these reads are not used; they must merely succeed. If either throws, the
        // pending record is not released.
        auto listing = repository->available();
        co_await std::move(listing);
        if (submissionId) {
            auto reading = repository->submission(*submissionId);
            co_await std::move(reading);
        }
        auto releasing = repository->releaseRejected(key);
        co_await std::move(releasing);
        if (!self) {
            co_return;
        }
        update([](TeamSummaryState& s) { s.pending.reset(); });
        // Keeps the answers on screen while the version and the form are brought up to date for
        // the next send.
        auto reloading = load(true);
        co_await std::move(reloading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    update([&](TeamSummaryState& s) {
        if (failure) {
            s.error = failure;
        }
        s.busy = false;
    });
}

QCoro::Task<> TeamSummaryController::reviewLatest() {
    if (!state().conflictingDraft || state().busy) {
        co_return;
    }
    update([](TeamSummaryState& s) {
        // Moving the draft out of conflictingDraft lifts the block in persist, and dirty makes it
        // write. The new draft records the current version and carries the old one as its previous
        // draft.
        s.previousDraft = std::exchange(s.conflictingDraft, std::nullopt);
        s.dirty = true;
    });
    auto writing = persistShowingFailure();
    co_await std::move(writing);
}

bool TeamSummaryController::canPop() const { return !state().dirty && !state().busy; }

// Answers whether the page may close. A failed draft write is shown and gives false, so the user
// stays with the unsaved answers.
QCoro::Task<bool> TeamSummaryController::leave() {
    if (state().busy) {
        co_return false;
    }
    const auto self = guardOf(this);
    draftTimer_.reset();
    try {
        auto writing = persist();
        co_await std::move(writing);
    } catch (...) {
        if (self) {
            showError(std::current_exception());
        }
        co_return false;
    }
    if (!self) {
        co_return false;
    }
    update([](TeamSummaryState& s) { s.dirty = false; });
    // Checked again because a save may have begun while the draft was being written.
    co_return !state().busy;
}

}  // namespace verdane
