/*
 * Keeps one assignment's form state in step with the repository's stored drafts, journaled
 * requests and submission history. Edits go into the state at once and reach the draft through a
 * restarting timer, while load() rebuilds the form from what is stored, with a pending request
 * taking precedence over a draft. Because loading replaces the answers, the methods that reload
 * after editing save the draft first. A pending request body freezes what is sent: drafts are not
 * saved and the term cannot change until it is cleared. Coroutines take a guard on the controller
 * and test it after waiting before they touch its state.
 */
#include "features/courses/application/course_assignment_controller.h"

#include "core/di/guard.h"
#include "core/network/api/user_api_exception.h"
#include "core/platform/settled.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/infrastructure/courses_repository.h"
#include "features/tavix/domain/entities/tavix_form_schema.h"
#include "features/tavix/domain/tavix_form_rejections.h"

#include <QUuid>

namespace verdane {

// Matches exact error codes only. submit() stores a matching code in rejectedCode and keeps the
// pending request, so that it can still be resent or given up.
bool isCourseAssignmentRejection(const QString& code) {
    return code == QLatin1String("TAVIX_DEFINITION_REVISION_STALE") || code == QLatin1String("COURSE_TERM_NOT_ELIGIBLE") ||
           code == QLatin1String("COURSE_ASSIGNMENT_SUBMISSION_LIMIT_REACHED") ||
           code == QLatin1String("TAVIX_ASSIGNMENT_ALREADY_SUBMITTED");
}

CourseAssignmentController::CourseAssignmentController(std::shared_ptr<CoursesRepository> repository, qint64 courseId,
                                                       qint64 stageId, qint64 assignmentId, qint64 termId)
    : StateNotifier(CourseAssignmentState{.term = termId}),
      repository_(std::move(repository)),
      courseId_(courseId),
      stageId_(stageId),
      assignmentId_(assignmentId) {
    // Single shot with a restart on every change gives one save per pause in typing: edits at 0 ms
    // and 200 ms lead to one save at 550 ms.
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(350);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { tasks_.start(saveDraft()); });
}

CourseAssignmentController::~CourseAssignmentController() = default;

// The key contains the term from the current state, so the same assignment has a separate draft
// and journal entry for each term. Calling this after the term changed addresses different
// documents.
QString CourseAssignmentController::key() const { return assignmentKey(courseId_, assignmentId_, state().term); }

// Not a coroutine itself: the term is read from the state at the moment of the call, and the
// repository's task is handed straight back. The variant for all terms passes neither stage nor
// term.
QCoro::Task<std::vector<CourseSubmission>> CourseAssignmentController::readHistory(bool allTerms) {
    if (allTerms) {
        return repository_->submissions(courseId_, assignmentId_);
    }
    return repository_->termSubmissions(courseId_, stageId_, state().term, assignmentId_);
}

QCoro::Task<> CourseAssignmentController::load() {
    const auto self = guardOf(this);
    const std::shared_ptr<CoursesRepository> repository = repository_;
    // Taken before the first wait, so the journal and the draft are both read for the term this
    // load started with.
    const QString documentKey = key();
    update([](CourseAssignmentState& s) { s.loading = true; });
    try {
        auto reading = repository->termAssignment(courseId_, stageId_, state().term, assignmentId_);
        const CourseTermAssignment assignment = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        // The assignment is published as soon as it arrives. If a later read fails, it stays in
        // the state while submissions, pending request and answers keep their former values.
        self->update([&](CourseAssignmentState& s) { s.assignment = assignment; });
        // Uses the stored choice, so a reload keeps showing the history of all terms if that was
        // selected.
        auto history = self->readHistory(self->state().allTerms);
        const std::vector<CourseSubmission> submissions = co_await std::move(history);
        auto journal = repository->pendingSubmission(documentKey);
        const std::optional<Json> record = co_await std::move(journal);
        auto drafting = repository->draft(documentKey);
        const std::optional<Json> draft = co_await std::move(drafting);
        if (!self) {
            co_return;
        }
        // Applied in one update after every read has succeeded, so listeners do not see a new
        // draft next to an old pending request.
        self->update([&](CourseAssignmentState& s) {
            s.submissions = submissions;
            s.pending.reset();
            s.pendingSchema.reset();
            // A journal record whose body is missing or not an object counts as no pending
            // request, and its other fields are then ignored.
            if (record && record->value("body", Json()).is_object()) {
                s.pending = record->at("body");
                // A definite refusal kept in the journal offers the give-up after a restart too.
                if (record->value("refusedCode", Json()).is_string()) {
                    s.rejectedCode = json::toQt(record->at("refusedCode").get<std::string>());
                }
                if (record->value("formSchema", Json()).is_object()) {
                    s.pendingSchema = record->at("formSchema");
                }
            }
            // Confirmation is needed only for a draft written against another revision. A draft of
            // revision 3 with the assignment now at 4 gives false, and submit() refuses until
            // confirmRevision() is called. A pending request carries its own revision and needs
            // none.
            s.revisionConfirmed = s.pending || !draft ||
                                  draft->value("revision", Json()) == assignment.revision();
            // The answers come from the pending request first, then from the draft, then start as
            // an empty object.
            s.answers = s.pending ? s.pending->value("answers", Json::object())
                                  : (draft ? draft->value("answers", Json::object()) : Json::object());
            s.error = nullptr;
            s.errorMessage.reset();
            ++s.formGeneration;
        });
    } catch (...) {
        if (self) {
            self->update([error = std::current_exception()](CourseAssignmentState& s) {
                s.error = error;
                s.errorMessage.reset();
            });
        }
    }
    // Runs after success and failure alike, so the loading flag does not stay set when a read
    // throws.
    if (self) {
        self->update([](CourseAssignmentState& s) { s.loading = false; });
    }
}

void CourseAssignmentController::changed(Json answers) {
    update([&](CourseAssignmentState& s) { s.answers = std::move(answers); });
    // Starting a running timer restarts it, which pushes the save back with each edit.
    saveTimer_.start();
}

QCoro::Task<> CourseAssignmentController::saveDraft() {
    const CourseAssignmentState s = state();
    // With a pending request the answers already live in its body, and without an assignment there
    // is no revision or schema to store with a draft.
    if (s.pending || !s.assignment) {
        co_return;
    }
    // The draft keeps the member as it came, null when the assignment has none.
    const Json schema = s.assignment->json().value("formSchema", Json());
    // A form whose schema cannot be used gets no draft; the call ends quietly and does not fail.
    if (!TavixFormSchema::fromJson(schema).isUsable()) {
        co_return;
    }
    auto saving = repository_->saveDraft(
        key(), Json{{"revision", s.assignment->revision()}, {"answers", s.answers}, {"formSchema", schema}});
    co_await std::move(saving);
}

QCoro::Task<> CourseAssignmentController::chooseTerm(qint64 termId) {
    const auto self = guardOf(this);
    if (state().pending || state().submitting) {
        co_return;
    }
    // The waiting save must not fire after the term has changed, as it would then store these
    // answers under the new term's key. The save is made directly instead, while key() still names
    // the old term. If it throws, the term stays as it was.
    saveTimer_.stop();
    auto saving = saveDraft();
    co_await std::move(saving);
    if (!self) {
        co_return;
    }
    self->update([termId](CourseAssignmentState& s) { s.term = termId; });
    auto loading = self->load();
    co_await std::move(loading);
}

void CourseAssignmentController::confirmRevision() {
    update([](CourseAssignmentState& s) { s.revisionConfirmed = true; });
}

// error and errorMessage exclude each other: setting one clears the other, here as in the other
// methods that report a failure.
void CourseAssignmentController::reportMessage(const QString& message) {
    update([&](CourseAssignmentState& s) {
        s.error = nullptr;
        s.errorMessage = message;
    });
}

void CourseAssignmentController::clearError() {
    update([](CourseAssignmentState& s) {
        s.error = nullptr;
        s.errorMessage.reset();
    });
}

QCoro::Task<std::optional<QString>> CourseAssignmentController::submit(Json answers) {
    const auto self = guardOf(this);
    // An early refusal returns no id and leaves the state untouched, so an empty result alone does
    // not mean that something was sent.
    if (state().submitting || !state().assignment || !state().revisionConfirmed) {
        co_return std::nullopt;
    }
    const std::shared_ptr<CoursesRepository> repository = repository_;
    const qint64 term = state().term;
    // The given answers are used only for a new attempt. When a request is already pending, its
    // stored body is sent again with the same requestId, term, revision and answers, and the
    // argument is ignored.
    if (!state().pending) {
        const CourseTermAssignment assignment = *state().assignment;
        update([&](CourseAssignmentState& s) {
            s.pending = Json{{"requestId", json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                             {"termId", term},
                             {"assignmentRevision", assignment.revision()},
                             {"answers", answers}};
            s.pendingSchema = assignment.formSchema();
        });
    }
    // Copies are taken before the wait, because the pending fields in the state may be cleared
    // before the outcome is handled.
    const Json body = *state().pending;
    const Json schema = state().pendingSchema.value_or(Json::object());
    const Json sent = body.value("answers", Json::object());
    update([](CourseAssignmentState& s) {
        s.submitting = true;
        s.error = nullptr;
        s.errorMessage.reset();
        s.rejectedCode.reset();
    });
    std::optional<QString> created;
    std::exception_ptr failure;
    try {
        auto sending = repository->submit(courseId_, assignmentId_, term, body, schema);
        const Json submission = co_await std::move(sending);
        const Json id = submission.value("submissionId", Json());
        // The id may come as text or as a number: "a1" is taken as it is, while 42 is written out
        // as "42".
        created = id.is_string() ? json::toQt(id.get<std::string>()) : json::toQt(id.dump());
    } catch (...) {
        failure = std::current_exception();
    }
    // The submission may have succeeded although the controller is gone, so its id is still
    // returned.
    if (!self) {
        co_return created;
    }
    // A save still waiting could otherwise run once pending is cleared and store a draft from the
    // reset answers.
    self->saveTimer_.stop();
    self->update([&](CourseAssignmentState& s) {
        s.submitting = false;
        if (created) {
            s.pending.reset();
            s.pendingSchema.reset();
            s.answers = Json::object();
            return;
        }
        s.error = failure;
        s.errorMessage.reset();
        try {
            // Rethrown to reach its type: only an API exception can carry a code. Other failures
            // are swallowed here because they are already kept in error.
            std::rethrow_exception(failure);
        } catch (const UserApiException& e) {
            if (isCourseAssignmentRejection(e.errorCode().value_or(QString()))) {
                s.rejectedCode = e.errorCode();
            }
        } catch (...) {
        }
        // A definitive form rejection ends this request. The sent answers return to the form for
        // correction, and the next submit builds a new body with a new requestId. After other
        // failures the pending request stays and is resent unchanged.
        if (isDefinitiveTavixFormRejection(failure)) {
            s.pending.reset();
            s.pendingSchema.reset();
            s.answers = sent;
        }
    });
    co_return created;
}

QCoro::Task<> CourseAssignmentController::giveUp() {
    const auto self = guardOf(this);
    auto looking = repository_->pendingSubmission(key());
    const std::optional<Json> record = co_await std::move(looking);
    if (!self) {
        co_return;
    }
    // The journal entry is dropped before the reload, since load() would otherwise restore the
    // pending request from it.
    if (record) {
        auto dropping = self->repository_->discardPending(self->key(), *record);
        co_await std::move(dropping);
        if (!self) {
            co_return;
        }
    }
    const Json kept = self->state().pending ? self->state().pending->value("answers", Json::object()) : self->state().answers;
    // pending has to be cleared before saveDraft(), which does nothing while a request is pending.
    // The save in turn precedes load(), which takes its answers from the stored draft.
    self->update([&](CourseAssignmentState& s) {
        s.pending.reset();
        s.pendingSchema.reset();
        s.answers = kept;
    });
    auto saving = self->saveDraft();
    co_await std::move(saving);
    if (!self) {
        co_return;
    }
    auto loading = self->load();
    co_await std::move(loading);
}

QCoro::Task<> CourseAssignmentController::toggleHistory(bool allTerms) {
    const auto self = guardOf(this);
    update([](CourseAssignmentState& s) { s.historyLoading = true; });
    auto reading = settled(readHistory(allTerms));
    const Settled<std::vector<CourseSubmission>> submissions = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    self->update([&](CourseAssignmentState& s) {
        // The choice changes only together with its data: if the read fails, the old list and the
        // old allTerms value stay and the error is shown.
        if (submissions.value) {
            s.submissions = *submissions.value;
            s.allTerms = allTerms;
        } else {
            s.error = submissions.error;
            s.errorMessage.reset();
        }
    });
    self->update([](CourseAssignmentState& s) { s.historyLoading = false; });
}

QCoro::Task<> CourseAssignmentController::refresh() {
    const auto self = guardOf(this);
    if (state().submitting || state().historyLoading) {
        co_return;
    }
    saveTimer_.stop();
    auto saving = settled(saveDraft());
    const Settled<void> saved = co_await std::move(saving);
    if (!self) {
        co_return;
    }
    // Without a stored draft the reload would overwrite the current answers, so a failed save
    // stops the refresh and is reported instead.
    if (saved.error) {
        self->update([&](CourseAssignmentState& s) {
            s.error = saved.error;
            s.errorMessage.reset();
        });
        co_return;
    }
    auto loading = self->load();
    co_await std::move(loading);
}

}  // namespace verdane
