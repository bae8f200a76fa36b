/*
 * Carries one complaint about an AI answer from draft to feedback case, with its state published
 * through update(). load() fills the state, setComplaint() saves the text after a delay, send()
 * submits or recovers a report, reconcile() releases a rejected one, and leave() stores the draft
 * before the page closes. Drafts and pending reports share the key built from the subject's ids.
 * The coroutines keep the repository alive through a local copy and check a guard before they
 * touch the controller after a wait. The sending flag keeps send() and reconcile() from
 * overlapping and holds off load() and leave().
 */
#include "features/course_services/application/ai_feedback_controller.h"

#include "core/di/guard.h"
#include "core/platform/settled.h"
#include "features/course_services/domain/course_service_journal.h"
#include "features/course_services/infrastructure/course_service_repository.h"

namespace verdane {
namespace {

QString feedbackComplaintOf(const std::optional<Json>& document) {
    if (!document || !document->is_object()) {
        return {};
    }
    const auto complaint = document->find("complaint");
    return complaint != document->end() && complaint->is_string() ? json::toQt(complaint->get<std::string>()) : QString();
}

// Tells a stored empty complaint from a missing one, which feedbackComplaintOf() returns alike.
// The key is checked before it is indexed, since a const document cannot add it.
bool feedbackHasComplaint(const std::optional<Json>& document) {
    return document && document->is_object() && document->contains("complaint") && (*document)["complaint"].is_string();
}

}  // namespace

AiFeedbackController::AiFeedbackController(std::shared_ptr<CourseServiceRepository> repository,
                                           AiFeedbackSubject subject, std::shared_ptr<OneShotTimers> timers)
    : StateNotifier<AiFeedbackState>(AiFeedbackState{}), repository_(std::move(repository)),
      subject_(std::move(subject)), timers_(std::move(timers)) {}

AiFeedbackController::~AiFeedbackController() = default;

void AiFeedbackController::dispose() {
    draftTimer_.reset();
    StateNotifier<AiFeedbackState>::dispose();
}

QString AiFeedbackController::key() const { return aiFeedbackKey(subject_.invocationId, subject_.conversationId); }

// Becomes false as soon as a case has arrived, which also stops persist() from writing further
// drafts.
bool AiFeedbackController::newReport() const { return !subject_.caseId && !state().feedbackCase; }

void AiFeedbackController::showError(std::exception_ptr error) {
    update([&](AiFeedbackState& s) { s.error = std::move(error); });
}

// With a case id it just fetches that case. Otherwise it reads the pending report, the draft and
// then the target, publishing the text before the target is there. A call made during another load
// or a send returns without doing anything.
QCoro::Task<> AiFeedbackController::load() {
    if (state().loadRunning || state().sending) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    update([](AiFeedbackState& s) { s.loadRunning = true; });
    std::exception_ptr failure;
    try {
        if (subject_.caseId) {
            auto reading = repository->feedback(*subject_.caseId);
            Json found = co_await std::move(reading);
            if (!self) {
                co_return;
            }
            update([&](AiFeedbackState& s) { s.feedbackCase = std::move(found); });
        } else {
            auto pendingRead = repository->pending(key());
            const std::optional<Json> pending = co_await std::move(pendingRead);
            if (!self) {
                co_return;
            }
            QString complaint = state().complaint;
            // The stored draft is read once; a later load keeps the complaint in the state, so
            // typed text is not replaced by an older draft.
            if (!state().draftRead) {
                auto draftRead = repository->draft(courseServiceJournal::feedbackDrafts, key());
                const std::optional<Json> draft = co_await std::move(draftRead);
                if (!self) {
                    co_return;
                }
                const std::optional<Json> body = pending ? std::optional<Json>((*pending)["body"]) : std::nullopt;
                // The text of a pending report wins over the draft, even when it is empty: a
                // pending "" with a draft "abc" gives "".
                complaint = feedbackHasComplaint(body) ? feedbackComplaintOf(body) : feedbackComplaintOf(draft);
            }
            update([&](AiFeedbackState& s) {
                s.complaint = complaint;
                s.draftRead = true;
                s.pending = pending;
                // A missing or non-boolean value counts as no consent, and so does having no
                // pending report.
                s.consent = pending && (*pending)["body"].value("courseContextConsent", Json()) == Json(true);
                // Clearing the target keeps canSubmit() false until the new one has been read,
                // although the form is already shown as loaded.
                s.target.reset();
                s.loading = false;
            });
            auto targetRead = repository->target(subject_.conversationId, subject_.invocationId);
            Json target = co_await std::move(targetRead);
            if (!self) {
                co_return;
            }
            update([&](AiFeedbackState& s) { s.target = std::move(target); });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    update([&](AiFeedbackState& s) {
        // On success failure is null, so this also clears an error left by an earlier load.
        s.error = failure;
        s.loadRunning = false;
        s.loading = false;
    });
}

void AiFeedbackController::setComplaint(QString complaint) {
    update([&](AiFeedbackState& s) { s.complaint = std::move(complaint); });
    // The new handle takes the place of the previous one, so the delay counts from the latest
    // edit. The callback holds a guard, since the controller may be gone when it fires.
    draftTimer_ = timers_->start(draftDelay, [self = guardOf(this)] {
        if (!self) {
            return;
        }
        self->tasks_.start(self->persistShowingFailure());
    });
}

void AiFeedbackController::setConsent(bool consent) {
    update([&](AiFeedbackState& s) { s.consent = consent; });
}

bool AiFeedbackController::canSubmit() const {
    const AiFeedbackState& s = state();
    if (!s.target || s.sending || s.pending) {
        return false;
    }
    const QString trimmed = s.complaint.trimmed();
    const bool consentNeeded = s.target->value("courseContextConsentRequired", Json()) == Json(true);
    // Blank text is judged after trimming, but the length covers the untrimmed text in code
    // points: an emoji outside the basic plane counts as 1 here and as 2 in QString::size().
    // Consent matters only if the target requires it.
    return !trimmed.isEmpty() && s.complaint.toUcs4().size() <= maxComplaint && (!consentNeeded || s.consent);
}

bool AiFeedbackController::canReconcile() const {
    return state().pending && courseServiceReleasable(*state().pending);
}

QCoro::Task<> AiFeedbackController::persist() {
    // Before the stored draft has been read, the state may hold an empty complaint, and writing
    // that would wipe the draft.
    if (!newReport() || !state().draftRead) {
        co_return;
    }
    const std::shared_ptr<AccountDocumentStore> documents = repository_->documents();
    const QString draftKey = key();
    const Json draft{{"complaint", json::toStd(state().complaint)}};
    // The lambda holds copies of all it needs, so a queued write does not depend on the controller
    // or on later edits.
    auto writing = drafts_.run([documents, draftKey, draft]() {
        return documents->put(courseServiceJournal::feedbackDrafts, draftKey, draft);
    });
    co_await std::move(writing);
}

// With recover set, the report stored under the key is replayed; otherwise a new body is built
// from the state. In both cases the current text is saved as a draft first, so a failed request
// does not cost the user the text.
QCoro::Task<> AiFeedbackController::send(bool recover) {
    if (state().sending) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    const QString draftKey = key();
    update([](AiFeedbackState& s) {
        s.sending = true;
        s.error = nullptr;
    });
    draftTimer_.reset();
    std::exception_ptr failure;
    try {
        auto writing = persist();
        co_await std::move(writing);
        if (!self) {
            co_return;
        }
        // Reads back the draft as it stands before the request, so that exactly this version is
        // named when it is dropped afterwards.
        auto draftRead = repository->draft(courseServiceJournal::feedbackDrafts, draftKey);
        const std::optional<Json> draft = co_await std::move(draftRead);
        if (!self) {
            co_return;
        }
        Json answer;
        if (recover) {
            auto replaying = repository->recover(draftKey);
            answer = co_await std::move(replaying);
        } else {
            Json body = Json::object();
            if (subject_.invocationId) {
                body["invocationId"] = json::toStd(*subject_.invocationId);
            }
            if (subject_.conversationId) {
                body["conversationId"] = json::toStd(*subject_.conversationId);
            }
            // The report carries the trimmed text, while the draft keeps it as typed.
            body["complaint"] = json::toStd(state().complaint.trimmed());
            body["courseContextConsent"] = state().consent;
            auto sending = repository->sendFeedback(draftKey, std::move(body));
            answer = co_await std::move(sending);
        }
        // Comes before the guard check because it needs only locals: the draft of a delivered
        // report is removed even if the controller has gone.
        if (draft) {
            auto removing = repository->dropDraft(courseServiceJournal::feedbackDrafts, draftKey, *draft);
            co_await std::move(removing);
        }
        if (!self) {
            co_return;
        }
        update([&](AiFeedbackState& s) {
            s.feedbackCase = std::move(answer);
            s.pending.reset();
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showError(failure);
        // A failed request may have left a pending report, so it is read again; if there is one,
        // canSubmit() stays false and canReconcile() decides about releasing it. sending remains
        // true until this is done, which keeps a second submission out.
        std::optional<Json> pending;
        try {
            auto reading = repository->pending(draftKey);
            pending = co_await std::move(reading);
        } catch (...) {
            pending.reset();
        }
        if (!self) {
            co_return;
        }
        update([&](AiFeedbackState& s) { s.pending = std::move(pending); });
    }
    update([](AiFeedbackState& s) { s.sending = false; });
}

QCoro::Task<> AiFeedbackController::reconcile() {
    if (state().sending) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    const QString pendingKey = key();
    update([](AiFeedbackState& s) { s.sending = true; });
    std::exception_ptr failure;
    try {
        // The target is fetched before the release, so if that read fails the pending report is
        // left as it was. Between the two waits only locals are used, hence the single guard
        // check.
        auto targetRead = repository->target(subject_.conversationId, subject_.invocationId);
        Json target = co_await std::move(targetRead);
        auto releasing = repository->releaseRejected(pendingKey);
        co_await std::move(releasing);
        if (!self) {
            co_return;
        }
        update([&](AiFeedbackState& s) {
            s.pending.reset();
            s.target = std::move(target);
            // Consent has to be given anew for the fresh target; the complaint text is kept.
            s.consent = false;
            s.error = nullptr;
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    update([&](AiFeedbackState& s) {
        if (failure) {
            s.error = failure;
        }
        s.sending = false;
    });
}

bool AiFeedbackController::canPop() const {
    const AiFeedbackState& s = state();
    if (s.leaving) {
        return true;
    }
    // Unsent text, even a single space, holds the page until leave() has stored it. A finished
    // case or an empty field lets it close at once.
    return !s.sending && (s.feedbackCase || s.complaint.isEmpty());
}

// Returns true only after the draft write has gone through. If it fails, the error is shown and
// the page stays open with the text.
QCoro::Task<bool> AiFeedbackController::leave() {
    if (state().sending) {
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
    update([](AiFeedbackState& s) { s.leaving = true; });
    co_return true;
}


QCoro::Task<> AiFeedbackController::persistShowingFailure() {
    const auto self = guardOf(this);
    // The timer starts this with nobody awaiting the result, so settled() turns an exception into
    // a value that can be put into the state.
    auto writing = settled(persist());
    const Settled<void> written = co_await std::move(writing);
    if (self && written.error) {
        showError(written.error);
    }
}

}  // namespace verdane
