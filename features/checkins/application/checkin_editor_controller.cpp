/*
 * Drives one check-in's editor from opening to submission around a single published state. load()
 * shows local copies first and then lays the repository's open session over them; changed() and
 * flush() send edits to the draft writer. User actions go through run(), which admits one at a
 * time and keeps the poll and recovery timers stopped until it ends. The poll and recovery helpers
 * work on the same state through callbacks made in the constructor. Coroutines test their guard
 * after a wait before they go on with the state, since the page may be gone.
 */
#include "features/checkins/application/checkin_editor_controller.h"

#include "core/di/guard.h"
#include "core/network/api/user_api.h"
#include "core/platform/settled.h"
#include "core/utils/one_shot_timers.h"
#include "features/checkins/application/checkin_advice_poll.h"
#include "features/checkins/application/checkin_draft_writer.h"
#include "features/checkins/application/checkin_legacy_records.h"
#include "features/checkins/application/checkin_revision_conflict.h"
#include "features/checkins/application/checkin_submission_recovery.h"
#include "features/checkins/domain/checkin_journal_rules.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"
#include "features/tavix/domain/tavix_form_rejections.h"

#include <QCoroSignal>

#include <chrono>

namespace verdane {
namespace {

const QString kDraftWriteFailed = QStringLiteral("本地草稿保存失败，请保留当前页面后重试");
const QString kRefreshDefinitionFirst = QStringLiteral("请先刷新打卡定义");
const QString kUnusableSchema = QStringLiteral("暂时无法读取题目分组，请刷新后重试。原有填写内容会保留。");

constexpr std::chrono::milliseconds kDraftDebounce{250};

Json deepCopy(const Json& value) { return *json::parse(json::dump(value)); }

// A missing key, a null, a value of another type and a non-object all give nullopt. A draft with a
// null sessionId therefore reads as one not yet tied to a session, which load() and afterClosed()
// rely on.
std::optional<QString> textOf(const Json& object, const char* key) {
    const Json value = object.is_object() ? object.value(key, Json()) : Json();
    return value.is_string() ? std::optional<QString>(json::toQt(value.get<std::string>())) : std::nullopt;
}

// Counts only a real boolean true; a missing key, the number 1 or the text "true" gives false.
bool flagIn(const Json& object, const char* key) {
    const Json value = object.is_object() ? object.value(key, Json()) : Json();
    return value.is_boolean() && value.get<bool>();
}

// Rethrows the stored exception to learn its type, and gives nullopt for other types. The pointer
// must not be null, since rethrowing a null one is undefined; run() calls this only after a
// failure.
std::optional<UserApiException> userApiFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserApiException& failure) {
        return failure;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

CheckinEditorController::CheckinEditorController(qint64 checkinId, CheckinEditorServices services)
    : StateNotifier<CheckinEditorState>(CheckinEditorState{}), checkinId_(checkinId), services_(std::move(services)) {
    if (!services_.nowMs) {
        services_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    drafts_ = std::make_unique<CheckinDraftWriter>(
        services_.draftDocuments, CheckinSessionRepository::draftKey(checkinId_),
        [this] { update([](CheckinEditorState& next) { next.errorText = kDraftWriteFailed; }); });
    connect(drafts_.get(), &CheckinDraftWriter::written, this, &CheckinEditorController::draftWritten);
    const CheckinEditorAccess access{[this]() -> const CheckinEditorState& { return state(); },
                                     [this](const std::function<void(CheckinEditorState&)>& change) { update(change); },
                                     [this] { return closed_; }};
    const auto takeRefreshed = [this](const CheckinSession& newer) { acceptRefreshedSession(newer); };
    advicePoll_ = std::make_unique<CheckinAdvicePoll>(services_.repository, services_.timers, access, takeRefreshed);
    // Recovery does not run its work by itself. Its start step launches recover(), which goes
    // through run(), so a recovery cannot overlap with a user action. The other steps lend it the
    // controller's own ways to change the state, so both sides follow the same rules.
    recovery_ = std::make_unique<CheckinSubmissionRecovery>(
        checkinId_, services_.repository, services_.timers, access,
        CheckinSubmissionRecovery::Steps{.start = [this] { tasks_.start(recover()); },
                                         .takeRefreshed = takeRefreshed,
                                         .refreshDefinition = [this] { return refreshDefinition(); },
                                         .finishDraftUpdate = [this](CheckinSession canceled) {
                                             return finishDraftUpdate(std::move(canceled));
                                         },
                                         .flush = [this] { return flush(); },
                                         .afterClosed = [this] { return afterClosed(); }});
    legacy_ = std::make_unique<CheckinLegacyRecords>(services_.repository, services_.formDrafts, services_.legacyRequests);
}

// Closing here means the last draft is still queued when the owner did not call close() first; a
// second call returns at once.
CheckinEditorController::~CheckinEditorController() { close(); }

// The change works on a copy that is published afterwards, so state() read inside the callback
// still gives the old values. Related fields belong in one call, or listeners see them half
// changed.
void CheckinEditorController::update(const std::function<void(CheckinEditorState&)>& change) {
    CheckinEditorState next = state();
    change(next);
    setState(std::move(next));
}

void CheckinEditorController::takeDefinition(const Json& object) {
    update([&](CheckinEditorState& s) {
        s.definition = TavixCheckin::fromJson(object);
        // The raw schema is kept beside the parsed definition because drafts store it as their
        // form snapshot and load() compares it with an older snapshot. A definition without a
        // schema object leaves the former raw schema in place.
        const Json schema = object.value("formSchema", Json());
        if (schema.is_object()) {
            s.definitionSchemaJson = schema;
        }
    });
}

// Loads in layers. Local records, the cached definition, the cached session and the local draft
// come first, so a usable form can show early. The repository's open session then replaces the
// cached one, with the local draft put back on top where it still belongs. Last comes the
// refreshed definition, which may finish an interrupted form change or move an unsent draft to a
// newer form. An exception ends the sequence but keeps what was already shown.
QCoro::Task<> CheckinEditorController::load() {
    const auto self = guardOf(this);
    update([](CheckinEditorState& s) { s.loading = true; });
    const std::shared_ptr<CheckinSessionRepository> repository = services_.repository;
    try {
        auto readingPending = services_.repository->pending(checkinId_);
        std::optional<Json> pending = co_await std::move(readingPending);
        if (!self) {
            co_return;
        }
        auto readingUpdate = repository->draftUpdate(checkinId_);
        std::optional<Json> draftUpdate = co_await std::move(readingUpdate);
        if (!self) {
            co_return;
        }
        auto readingLegacy = legacy_->find(checkinId_);
        const std::optional<PendingTavixCheckinRequest> legacy = co_await std::move(readingLegacy);
        if (!self) {
            co_return;
        }
        auto readingDraft = repository->draft(checkinId_);
        const std::optional<Json> draft = co_await std::move(readingDraft);
        if (!self) {
            co_return;
        }
        auto readingDefinition = services_.repository->storedDefinition(checkinId_);
        const std::optional<Json> cachedDefinition = co_await std::move(readingDefinition);
        if (!self) {
            co_return;
        }
        // Published together after the reads, so listeners do not see a pending record without the
        // draft update or legacy request that belongs with it.
        update([&](CheckinEditorState& s) {
            s.pendingRecord = pending;
            s.draftUpdate = draftUpdate;
            s.legacyRequest = legacy;
        });
        if (cachedDefinition && cachedDefinition->is_object()) {
            takeDefinition(*cachedDefinition);
        }

        // The draft's own session id picks the cached session; without a draft, or with one not
        // tied to a session, the repository is asked without an id.
        auto readingCached = services_.repository->cachedSession(checkinId_, draft ? textOf(*draft, "sessionId") : std::nullopt);
        const std::optional<CheckinSession> cached = co_await std::move(readingCached);
        if (!self) {
            co_return;
        }
        // The draft is laid over the cached session, so locally typed answers win over the
        // session's. Fields the draft lacks, or holds with the wrong type, leave the earlier value
        // in place.
        update([&](CheckinEditorState& s) {
            if (cached) {
                s.session = cached;
                s.answers = cached->answers();
            }
            if (draft) {
                const Json snapshot = draft->value("formSnapshot", Json());
                if (snapshot.is_object()) {
                    s.storedFormSnapshot = snapshot;
                }
                const Json answers = draft->value("answers", Json());
                if (answers.is_object()) {
                    s.answers = answers;
                }
                s.feedbackRequested = flagIn(*draft, "feedback");
                s.dirty = flagIn(*draft, "dirty");
                const Json previous = draft->value("previousDraft", Json());
                if (previous.is_object()) {
                    s.previousDraft = previous;
                }
            }
            // Ending initialLoading here lets the user type while the open session is still
            // awaited. The edit count taken next exists for that case.
            const std::optional<TavixFormSchema> form = s.schema();
            if (form && form->isUsable()) {
                s.initialLoading = false;
            }
        });

        // Taken just before the wait to detect typing during it. If editCount is 0 here and 2
        // afterwards, the user made two edits, and keepEditsOver() settles them against the found
        // session instead of the answers being replaced.
        const int editsBefore = state().editCount;
        const std::optional<QString> sessionBefore = state().session ? std::optional<QString>(state().session->id()) : std::nullopt;
        const std::optional<qint64> versionBefore = state().session ? std::optional<qint64>(state().session->version()) : std::nullopt;
        auto finding = services_.repository->openDraft(checkinId_);
        const std::optional<CheckinSession> open = co_await std::move(finding);
        if (!self) {
            co_return;
        }
        bool settled = false;
        update([&](CheckinEditorState& s) {
            s.session = open;
            if (s.editCount != editsBefore) {
                CheckinRevisionConflict::keepEditsOver(s, open, sessionBefore, versionBefore);
                settled = true;
                return;
            }
            // Start from the open session's answers, then take the local draft back only if it
            // belongs here. A draft tied to session A is ignored when session B is open; a draft
            // with no session id is accepted in either case. draftBehind() then decides whether
            // the two conflict.
            s.answers = open ? open->answers() : Json::object();
            s.feedbackRequested = false;
            s.dirty = false;
            if (s.editable() && draft) {
                const std::optional<QString> draftSession = textOf(*draft, "sessionId");
                if (!draftSession || (open && *draftSession == open->id())) {
                    const Json answers = draft->value("answers", Json());
                    if (answers.is_object()) {
                        s.answers = answers;
                    }
                    s.feedbackRequested = flagIn(*draft, "feedback");
                    s.dirty = flagIn(*draft, "dirty");
                    s.conflict = CheckinRevisionConflict::draftBehind(*draft, open, s.dirty);
                    settled = true;
                }
            }
            // Reached only when the answers were set from stored data. The early return above
            // skips it, because there the user's own typing stays in the form.
            s.formGeneration += 1;
        });
        // Neither fresh edits nor a matching draft supplied the answers, and no session is open.
        // The snapshot came from a draft that was not used, so it is dropped before the older form
        // draft gets its turn.
        if (!settled && !state().session) {
            update([](CheckinEditorState& s) { s.storedFormSnapshot.reset(); });
            auto older = legacy_->formDraft(checkinId_);
            const std::optional<Json> formDraft = co_await std::move(older);
            if (!self) {
                co_return;
            }
            if (formDraft) {
                update([&](CheckinEditorState& s) { CheckinLegacyRecords::takeFormDraft(s, *formDraft); });
            }
        }

        // The result, whether a new submission is open, is not needed here; the call is made for
        // the definition it puts into the state.
        auto refreshing = refreshDefinition();
        co_await std::move(refreshing);
        if (!self) {
            co_return;
        }
        const CheckinEditorState& s = state();
        // A stored draft update with no session left points to a form change that may have stopped
        // halfway. If the replaced session was in fact CANCELED, the remaining local half is
        // finished now; with another status nothing is converted.
        if (s.draftUpdate && !s.pendingRecord && !s.session) {
            const std::optional<QString> replaced = textOf(*s.draftUpdate, "sessionId");
            if (replaced) {
                auto reading = services_.repository->get(*replaced);
                const CheckinSession canceled = co_await std::move(reading);
                if (!self) {
                    co_return;
                }
                if (canceled.status() == QStringLiteral("CANCELED")) {
                    auto finishing = finishDraftUpdate(canceled);
                    co_await std::move(finishing);
                    if (!self) {
                        co_return;
                    }
                }
            }
        } else if (!s.session && !s.pendingRecord && !s.legacyRequest && s.storedFormSnapshot && s.definitionSchemaJson &&
                   !sameCheckinAnswers(*s.storedFormSnapshot, *s.definitionSchemaJson) && s.definition) {
            // An unsent draft was filled in on an older form. Its answers are carried over only
            // when both forms are usable; otherwise the draft stays as it is.
            const TavixFormSchema stored = TavixFormSchema::fromJson(*s.storedFormSnapshot);
            if (stored.isUsable() && s.definition->formSchema.isUsable()) {
                update([&](CheckinEditorState& next) {
                    // Must come first: it saves the old snapshot and answers, which the next lines
                    // overwrite.
                    next.previousDraft = Json{{"formSnapshot", *next.storedFormSnapshot}, {"answers", deepCopy(next.answers)}};
                    next.answers = answersForUpdatedCheckin(stored, next.definition->formSchema, next.answers);
                    next.storedFormSnapshot = next.definitionSchemaJson;
                    next.formGeneration += 1;
                    next.dirty = true;
                });
                auto flushing = flush();
                co_await std::move(flushing);
                if (!self) {
                    co_return;
                }
            }
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
        const std::exception_ptr error = std::current_exception();
        update([&](CheckinEditorState& s) { s.error = error; });
    }
    // Runs after success and failure alike. The flags must be cleared before a later action, since
    // run() refuses to start while loading is set.
    update([](CheckinEditorState& s) {
        s.initialLoading = false;
        s.loading = false;
    });
    advicePoll_->schedule();
    recovery_->schedule(true);
}

// Records an edit and starts the 250 ms wait before it is written to the draft. editCount rises
// even when the text ends up the same, because load() uses it to notice typing. After close()
// edits are ignored, as the last draft has already been queued.
void CheckinEditorController::changed(Json answers) {
    if (closed_) {
        return;
    }
    update([&](CheckinEditorState& s) {
        s.editCount += 1;
        s.answers = std::move(answers);
        s.dirty = true;
    });
    debounce_ = services_.timers->start(kDraftDebounce, [this] { tasks_.start(flush()); });
}

// Stored at once, without the wait that typed answers get.
void CheckinEditorController::setFeedbackRequested(bool requested) {
    update([&](CheckinEditorState& s) { s.feedbackRequested = requested; });
    tasks_.start(flush());
}

Json CheckinEditorController::draftDocument() const {
    const CheckinEditorState& s = state();
    // The snapshot must be the form these answers were given on. An open session keeps its own
    // form even when the definition has moved on, so it comes first; then the current definition,
    // then the snapshot of the loaded draft. With none of them it is null.
    Json snapshot;
    if (s.session && s.session->json().contains("formSnapshot")) {
        snapshot = s.session->json()["formSnapshot"];
    } else if (s.definitionSchemaJson) {
        snapshot = *s.definitionSchemaJson;
    } else if (s.storedFormSnapshot) {
        snapshot = *s.storedFormSnapshot;
    }
    // baseVersion records which session version the local answers rest on; load() hands the
    // document to draftBehind() to check it against the open session. Without a session both the
    // id and the version are null.
    Json document{{"sessionId", s.session ? Json(json::toStd(s.session->id())) : Json()},
                  {"baseVersion", s.session ? Json(s.session->version()) : Json()},
                  {"answers", s.answers},
                  {"feedback", s.feedbackRequested},
                  {"dirty", s.dirty}};
    if (s.previousDraft) {
        document["previousDraft"] = *s.previousDraft;
    }
    document["formSnapshot"] = snapshot;
    return deepCopy(document);
}

// Queues the current draft and returns a task that ends when the queue has caught up. The document
// is built during the call, so later edits do not change it. When the state is not editable or the
// form is unusable nothing new is queued, but earlier writes are still waited for. A failed write
// shows up as errorText through the writer's callback.
QCoro::Task<> CheckinEditorController::flush() {
    if (debounce_) {
        debounce_->cancel();
    }
    const CheckinEditorState& s = state();
    const std::optional<TavixFormSchema> form = s.schema();
    if (s.editable() && form && form->isUsable()) {
        drafts_->write(draftDocument());
    }
    return drafts_->writesDone();
}

// Returns whether a new submission can be made now; a failed read throws to the caller. False can
// also mean that the controller is gone, so callers test their own guard as well.
QCoro::Task<bool> CheckinEditorController::refreshDefinition() {
    const auto self = guardOf(this);
    const auto repository = services_.repository;
    auto refreshing = repository->refreshDefinition(checkinId_);
    const Json object = co_await std::move(refreshing);
    if (!self) {
        co_return false;
    }
    takeDefinition(object);
    update([](CheckinEditorState& s) {
        s.frequencyLimited = false;
        // With 0 remaining, an earlier availability error stays and the result is false. With 2
        // remaining, or no figure at all, the error is cleared and acceptsNewSubmission() decides.
        // The definition is present here because takeDefinition() has just set it.
        const std::optional<qint64> remaining = s.definition->currentPeriodRemaining;
        if (!remaining || *remaining > 0) {
            s.availabilityError.reset();
        }
    });
    const TavixCheckin& definition = *state().definition;
    if (definition.currentPeriodRemaining && *definition.currentPeriodRemaining < 1) {
        co_return false;
    }
    co_return definition.acceptsNewSubmission();
}

// The shared entry for sessions read by the poll, by recovery and by runRefresh(). These reads can
// finish late, so a session that does not supersede the current one is dropped without touching
// the state.
void CheckinEditorController::acceptRefreshedSession(const CheckinSession& newer) {
    if (!CheckinRevisionConflict::supersedes(state(), newer)) {
        return;
    }
    update([&](CheckinEditorState& next) { CheckinRevisionConflict::takeNewer(next, newer); });
}

// Cleans up once a session is no longer a draft: removes its local drafts, has the submission
// views refreshed and shows the session's own answers. The caller must have put the closed session
// into the state first, because its id decides which draft goes.
QCoro::Task<> CheckinEditorController::afterClosed() {
    const auto self = guardOf(this);
    if (debounce_) {
        debounce_->cancel();
    }
    // Queued writes must end before the draft is removed; one that landed later would bring the
    // removed draft back.
    auto waiting = drafts_->writesDone();
    co_await std::move(waiting);
    if (!self) {
        co_return;
    }
    const std::shared_ptr<CheckinSessionRepository> repository = services_.repository;
    auto reading = repository->draft(checkinId_);
    const std::optional<Json> draft = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    const std::optional<QString> draftSession = draft ? textOf(*draft, "sessionId") : std::nullopt;
    // Removes a draft that has no session id or carries this session's id. A draft tied to a
    // different session is kept.
    if (draft && (!draftSession || (state().session && *draftSession == state().session->id()))) {
        auto removing = repository->removeDraft(checkinId_);
        co_await std::move(removing);
        if (!self) {
            co_return;
        }
    }
    auto removingOlder = legacy_->removeFormDraft(checkinId_);
    co_await std::move(removingOlder);
    if (!self) {
        co_return;
    }
    if (services_.refreshSubmissionViews) {
        services_.refreshSubmissionViews(state().definition ? state().definition->courseId : std::nullopt, checkinId_);
    }
    update([](CheckinEditorState& s) {
        if (!s.session) {
            return;
        }
        s.answers = s.session->answers();
        s.dirty = false;
        if (s.session->status() == QStringLiteral("FINALIZED")) {
            // The id comes from the session's final record when it holds one, otherwise from its
            // separate finalRecordId.
            const std::optional<TavixCheckinRecord> record = s.session->finalRecord();
            s.finalRecordId = record ? std::optional<QString>(record->recordId) : s.session->finalRecordId();
        }
    });
}

// The local half of a move to an updated form, reached from load(), recovery and
// runUseUpdatedForm(). It goes ahead only if the stored draft update names this very session and
// the session is CANCELED. The new draft is stored before the draft update is removed, so after a
// stop between the two load() still finds the update and can repeat this step.
QCoro::Task<> CheckinEditorController::finishDraftUpdate(CheckinSession canceled) {
    const auto self = guardOf(this);
    const CheckinEditorState& s = state();
    if (!s.draftUpdate || textOf(*s.draftUpdate, "sessionId") != canceled.id() ||
        canceled.status() != QStringLiteral("CANCELED") || !s.definition || !s.definition->formSchema.isUsable()) {
        co_return;
    }
    const Json draftUpdate = *s.draftUpdate;
    const TavixFormSchema old = TavixFormSchema::fromJson(draftUpdate.value("formSnapshot", Json()));
    if (debounce_) {
        debounce_->cancel();
    }
    // putDraft() below goes straight to the repository and not through the writer's queue, so an
    // older queued draft has to land first or it would replace the converted one.
    auto waiting = drafts_->writesDone();
    co_await std::move(waiting);
    if (!self) {
        co_return;
    }
    // Answers are carried from the old form to the new one, and the old ones are kept as
    // previousDraft. Dropping the session makes the next save() create a new one on the current
    // revision instead of revising the canceled one.
    update([&](CheckinEditorState& next) {
        next.previousDraft = draftUpdate;
        next.answers = answersForUpdatedCheckin(old, next.definition->formSchema, draftUpdate.value("answers", Json::object()));
        next.session.reset();
        next.feedbackRequested = flagIn(draftUpdate, "feedback");
        next.dirty = true;
        next.conflict = false;
        next.storedFormSnapshot = next.definitionSchemaJson;
        next.formGeneration += 1;
    });
    const Json document{{"sessionId", nullptr},
                        {"baseVersion", nullptr},
                        {"formSnapshot", state().definitionSchemaJson.value_or(Json())},
                        {"answers", state().answers},
                        {"feedback", state().feedbackRequested},
                        {"dirty", true},
                        {"previousDraft", draftUpdate}};
    const std::shared_ptr<CheckinSessionRepository> repository = services_.repository;
    auto writing = repository->putDraft(checkinId_, document);
    co_await std::move(writing);
    auto removing = repository->removeDraftUpdate(checkinId_);
    co_await std::move(removing);
    if (!self) {
        co_return;
    }
    update([](CheckinEditorState& next) { next.draftUpdate.reset(); });
}

// Only ApplicationActive counts as resumed; the inactive, hidden and suspended states stop both
// timers and store the draft at once.
void CheckinEditorController::appStateChanged(Qt::ApplicationState applicationState) {
    const bool resumed = applicationState == Qt::ApplicationActive;
    update([&](CheckinEditorState& s) { s.appResumed = resumed; });
    if (resumed) {
        // Coming back gives the poll and recovery their full number of tries again, even if they
        // had used them up before.
        update([](CheckinEditorState& s) {
            s.pollCount = 0;
            s.recoveryAttempts = 0;
        });
        // Nothing needs starting here: a running action or load sets the timers itself when it
        // ends.
        if (state().busy || state().initialLoading) {
            return;
        }
        if (state().canAutoRecover()) {
            recovery_->schedule(true);
        } else {
            tasks_.start(refresh());
        }
        return;
    }
    advicePoll_->stop();
    recovery_->stop();
    tasks_.start(flush());
}

void CheckinEditorController::close() {
    if (closed_) {
        return;
    }
    // Set before anything else, so jobs that ask through closed() stop planning work from here on.
    closed_ = true;
    advicePoll_->stop();
    recovery_->stop();
    if (debounce_) {
        debounce_->cancel();
    }
    // The last answers reach the disk even when the page is gone before the write ends.
    const std::optional<TavixFormSchema> form = state().schema();
    // While initialLoading is set the stored draft may not have been read yet, and writing the
    // still empty answers would replace it.
    if (state().editable() && form && form->isUsable() && !state().initialLoading) {
        drafts_->writeLast(draftDocument());
    }
}

// Clears the id that runRecoverLegacy() sets, so the same record is not opened twice.
void CheckinEditorController::consumeOpenRecord() {
    update([](CheckinEditorState& s) { s.openRecordId.reset(); });
}

// The gate for user actions and recovery. A call made while closed, busy or loading ends without
// doing anything or reporting it. Otherwise the old error is cleared, the timers stop, the action
// runs, and its failure is sorted into a retry flag, an availability refusal or an error for the
// user.
QCoro::Task<> CheckinEditorController::run(Action action, bool keepDraftEditable) {
    const auto self = guardOf(this);
    if (closed_ || state().busy || state().loading) {
        co_return;
    }
    update([&](CheckinEditorState& s) {
        s.busy = true;
        s.keepDraftEditable = keepDraftEditable;
        s.error = nullptr;
        s.errorText.reset();
    });
    advicePoll_->stop();
    recovery_->stop();
    // settled() hands a failure back as a value, so an action that throws still reaches the code
    // below that clears busy.
    auto running = settled(action());
    const Settled<void> ran = co_await std::move(running);
    if (!self) {
        co_return;
    }
    const std::exception_ptr failure = ran.error;
    if (failure) {
        const std::optional<UserApiException> apiFailure = userApiFailure(failure);
        // The advice request went through but its session was not read back. Whether that reading
        // can be tried again depends on the kind of failure.
        if (state().unconfirmedSessionId) {
            const bool retryable = checkinReadBackRetryable(failure);
            update([&](CheckinEditorState& s) { s.retryable = retryable; });
        }
        // A refusal for availability gets its own state and a fresh definition. During recovery
        // the error is only recorded, without the new message that reportError() would raise for
        // something the user did not start.
        if (apiFailure && isCheckinAvailabilityRefusal(*apiFailure)) {
            auto handling = handleAvailabilityRefusal(*apiFailure);
            co_await std::move(handling);
            if (!self) {
                co_return;
            }
        } else if (state().recovering) {
            update([&](CheckinEditorState& s) { s.error = failure; });
        } else {
            reportError(failure);
        }
    }
    try {
        // The action may have stored or settled a pending record in the repository, so the state's
        // copy is read again after success and failure alike. If this read fails, the earlier copy
        // stays.
        auto reading = services_.repository->pending(checkinId_);
        const std::optional<Json> pending = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        update([&](CheckinEditorState& s) { s.pendingRecord = pending; });
    } catch (...) {
        if (!self) {
            co_return;
        }
    }
    // Must come before the schedule() calls, because the advice poll sets no timer while busy is
    // true.
    update([](CheckinEditorState& s) {
        s.busy = false;
        s.keepDraftEditable = false;
    });
    advicePoll_->schedule();
    recovery_->schedule(false);
}

QCoro::Task<> CheckinEditorController::handleAvailabilityRefusal(UserApiException error) {
    const auto self = guardOf(this);
    // The code TAVIX_CHECKIN_FREQUENCY_LIMIT sets frequencyLimited; other refusals clear it. The
    // definition refresh at the end clears the flag again, and the error with it, unless the
    // definition says nothing remains in this period.
    update([&](CheckinEditorState& s) {
        s.frequencyLimited = error.errorCode() == QStringLiteral("TAVIX_CHECKIN_FREQUENCY_LIMIT");
        s.availabilityError = error;
    });
    // The refusal is already in the state, so a failure in these follow-up reads is swallowed and
    // leaves it standing.
    try {
        auto reading = services_.repository->pending(checkinId_);
        const std::optional<Json> pending = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        // Only a pending record rejected with this same code is settled here. One rejected for
        // another reason stays for review().
        if (pending && flagIn(*pending, "rejected") && textOf(*pending, "errorCode") == error.errorCode()) {
            auto reviewing = services_.repository->reviewRejected(checkinId_);
            const std::optional<CheckinSession> session = co_await std::move(reviewing);
            if (!self) {
                co_return;
            }
            if (session) {
                update([&](CheckinEditorState& s) {
                    s.session = session;
                    if (session->status() == QStringLiteral("DRAFT")) {
                        CheckinRevisionConflict::takeReviewed(s, *session);
                    }
                });
                // A session that is no longer a draft has nothing left to edit, so its local
                // drafts are cleaned up.
                if (session->status() != QStringLiteral("DRAFT")) {
                    auto closing = afterClosed();
                    co_await std::move(closing);
                    if (!self) {
                        co_return;
                    }
                }
            }
        }
        auto refreshing = refreshDefinition();
        co_await std::move(refreshing);
    } catch (...) {
    }
}

// An error that the form can tie to a field goes to that field while the form is shown; any other
// becomes a general error and message. The serials rise each time, so the same error twice in a
// row still counts as a new event.
void CheckinEditorController::reportError(std::exception_ptr error) {
    const std::optional<TavixFormSchema> form = state().schema();
    const std::optional<TavixFieldIssue> issue =
        form ? tavixIssueFromServer(error, &*form) : std::nullopt;
    update([&](CheckinEditorState& s) {
        if (issue && s.formShown()) {
            s.error = nullptr;
            s.fieldIssue = issue;
            s.fieldIssueError = error;
            s.fieldIssueSerial += 1;
            return;
        }
        s.error = error;
        s.message = error;
        s.messageText.reset();
        s.messageSerial += 1;
    });
}

// The counterpart for the app's own texts. message and messageText exclude each other: setting one
// clears the other.
void CheckinEditorController::reportText(const QString& text) {
    update([&](CheckinEditorState& s) {
        s.errorText = text;
        s.message = nullptr;
        s.messageText = text;
        s.messageSerial += 1;
    });
}

// Validates the answers, stores them locally and brings the session up to date. Finalizing passes
// complete as true and demands filled answers; advice passes false and accepts gaps. True means
// the session is still a draft and settleSaved() accepts it as holding what was sent; on false the
// caller must stop.
QCoro::Task<bool> CheckinEditorController::save(bool complete) {
    const auto self = guardOf(this);
    const std::optional<TavixFormSchema> form = state().schema();
    if (!form) {
        throw checkinRefusal(kRefreshDefinitionFirst);
    }
    const TavixAnswerValidation validation =
        validateTavixAnswers(*form, state().answers, {.allowIncomplete = !complete, .requireFilledText = complete});
    if (!form->isUsable() || !validation.issues.isEmpty()) {
        update([&](CheckinEditorState& s) {
            // The first issue names the field to show. With no issues the form itself is unusable,
            // so there is no field and reportText() explains instead.
            s.reviewFieldKey = validation.issues.isEmpty() ? std::nullopt
                                                           : std::optional<QString>(validation.issues.first().field.fieldKey);
            s.reviewAllowsIncomplete = !complete;
            s.reviewSerial += 1;
            if (!validation.issues.isEmpty()) {
                s.fieldIssue = validation.issues.first();
                s.fieldIssueError = nullptr;
            }
        });
        if (validation.issues.isEmpty()) {
            reportText(kUnusableSchema);
        } else {
            update([](CheckinEditorState& s) {
                s.messageText.reset();
                s.message = nullptr;
                s.messageSerial += 1;
            });
        }
        co_return false;
    }
    update([&](CheckinEditorState& s) { s.answers = validation.answers; });
    // The answers are on their way to the disk before any request is sent, so they are not lost if
    // the request fails.
    auto flushing = flush();
    co_await std::move(flushing);
    if (!self) {
        co_return false;
    }
    const std::optional<CheckinSession> before = state().session;
    // A copy of what is sent, because the user may go on typing during the request; settleSaved()
    // later gets it to compare with the answers of that moment.
    const Json sent = state().answers;
    std::optional<CheckinSession> after = before;
    // Three cases: no session creates one on the current revision, changed answers revise the
    // session, and equal answers send nothing and go on with the session as it is.
    if (!before) {
        if (!state().definition) {
            throw checkinRefusal(kRefreshDefinitionFirst);
        }
        auto creating = services_.repository->create(checkinId_, state().definition->revision, sent);
        after = co_await std::move(creating);
    } else if (!sameCheckinAnswers(before->answers(), sent)) {
        auto revising = services_.repository->revise(*before, sent);
        after = co_await std::move(revising);
    }
    if (!self) {
        co_return false;
    }
    update([&](CheckinEditorState& s) { s.session = after; });
    if (after->status() == QStringLiteral("DRAFT")) {
        bool ours = false;
        update([&](CheckinEditorState& s) { ours = CheckinRevisionConflict::settleSaved(s, before, *after, sent); });
        // Written again because the session's id and version may have changed, and the local draft
        // must name the ones it now rests on.
        auto flushingAgain = flush();
        co_await std::move(flushingAgain);
        co_return ours;
    }
    auto closing = afterClosed();
    co_await std::move(closing);
    co_return false;
}

QCoro::Task<> CheckinEditorController::finalize() {
    // The lambda is a plain function that returns the member coroutine's task, so nothing depends
    // on its captures once it has been called.
    return run([this]() { return runFinalize(); });
}

// Refreshes the definition, saves the complete answers and then finalizes. canFinalize() is asked
// again after each of the first two waits, because the state can change meanwhile and the check
// made before it no longer holds.
QCoro::Task<> CheckinEditorController::runFinalize() {
    const auto self = guardOf(this);
    if (!state().canFinalize()) {
        co_return;
    }
    auto refreshing = refreshDefinition();
    const bool open = co_await std::move(refreshing);
    if (!self || !open || !state().canFinalize()) {
        co_return;
    }
    auto saving = save(true);
    const bool saved = co_await std::move(saving);
    if (!self || !saved || !state().canFinalize()) {
        co_return;
    }
    const bool requestFeedback = checkinFinalizeRequestsFeedback(*state().definition, state().feedbackRequested);
    auto finalizing = services_.repository->finalize(*state().session, requestFeedback);
    const CheckinSession finalized = co_await std::move(finalizing);
    if (!self) {
        co_return;
    }
    // The finalized session goes into the state before afterClosed() runs, which reads its id,
    // answers and final record from there.
    update([&](CheckinEditorState& s) { s.session = finalized; });
    auto closing = afterClosed();
    co_await std::move(closing);
}

QCoro::Task<> CheckinEditorController::requestAdvice() {
    return run([this]() { return runRequestAdvice(); });
}

// Goes through refresh, save, quote, confirmation, request and reading back, and a step that does
// not succeed ends the chain before the request is sent. The checks on the advice flow are
// repeated after the refresh, since the new definition can change their answer.
QCoro::Task<> CheckinEditorController::runRequestAdvice() {
    const auto self = guardOf(this);
    const CheckinEditorState& s = state();
    if (!s.hasAdvice() || s.needsUpdatedAdviceFlow() || s.advicePending() ||
        (s.session && s.session->remainingRounds() == 0)) {
        co_return;
    }
    auto refreshing = refreshDefinition();
    const bool open = co_await std::move(refreshing);
    if (!self || !open || state().needsUpdatedAdviceFlow() || !state().hasAdvice()) {
        co_return;
    }
    // Advice may be asked on unfinished answers, so gaps are allowed here.
    auto saving = save(false);
    const bool saved = co_await std::move(saving);
    if (!self || !saved) {
        co_return;
    }
    auto quoting = services_.repository->quote(*state().session);
    const CheckinAdviceQuote quote = co_await std::move(quoting);
    if (!self) {
        co_return;
    }
    if (!quote.sufficient()) {
        update([&](CheckinEditorState& next) {
            next.insufficient = {quote.balance().toDouble(), quote.maximum().decimal().toDouble()};
            next.insufficientSerial += 1;
        });
        co_return;
    }
    if (quote.maximum().hundredths() > 0) {
        // A paid round is confirmed with its most and the balance before anything is spent.
        bool confirmed = false;
        // A maximum of 0 skips the question; one of 0.50 is 50 hundredths and asks. Without a
        // confirm callback the answer stays false, so a round that may cost something is not
        // requested.
        if (confirm_) {
            auto asking = confirm_(CheckinConfirmRequest{CheckinConfirmRequest::Kind::paidAdvice,
                                                         quote.maximum().decimal(), quote.balance()});
            confirmed = co_await std::move(asking);
        }
        if (!self || !confirmed) {
            co_return;
        }
    }
    auto requesting = services_.repository->advice(*state().session, quote, services_.nowMs());
    co_await std::move(requesting);
    if (!self) {
        co_return;
    }
    // Set before the session is read back. If that read fails, the id stays in the state: run()
    // then judges whether to retry, and the advice poll sets no reads while it is there.
    update([](CheckinEditorState& next) {
        next.unconfirmedSessionId = next.session->id();
        next.retryable = true;
    });
    auto readingBack = recovery_->readConfirmedSession();
    co_await std::move(readingBack);
    if (!self) {
        co_return;
    }
    update([](CheckinEditorState& next) {
        // The new round gets the full number of reads, whatever earlier rounds used.
        next.pollCount = 0;
        next.revealAdviceSerial += 1;
    });
}

QCoro::Task<> CheckinEditorController::refresh() {
    // The draft stays editable during a refresh unless there is a pending record to recover, whose
    // outcome may change the session.
    return run([this]() { return runRefresh(); }, !state().canAutoRecover());
}

QCoro::Task<> CheckinEditorController::runRefresh() {
    const auto self = guardOf(this);
    // Recovery comes first, so that the steps below work with the session it leaves behind.
    if (state().canAutoRecover()) {
        auto recovering = recovery_->recoverPending();
        co_await std::move(recovering);
        if (!self) {
            co_return;
        }
    }
    auto refreshing = refreshDefinition();
    co_await std::move(refreshing);
    if (!self) {
        co_return;
    }
    // Without a session the whole load is repeated. The draft must be flushed before that, because
    // load() takes the answers from the store again and would otherwise bring back older ones.
    if (!state().session) {
        auto flushing = flush();
        co_await std::move(flushing);
        if (!self) {
            co_return;
        }
        update([](CheckinEditorState& s) { s.loading = false; });
        auto loading = load();
        co_await std::move(loading);
    } else {
        auto reading = services_.repository->get(state().session->id());
        const CheckinSession newer = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        acceptRefreshedSession(newer);
    }
    if (self) {
        update([](CheckinEditorState& s) { s.pollCount = 0; });
    }
}

QCoro::Task<> CheckinEditorController::recover() {
    const auto self = guardOf(this);
    // run() makes the same test, but it is needed here too: otherwise recovering would be set
    // during a user action, and that action's failure would be reported as a recovery's.
    if (closed_ || state().busy) {
        co_return;
    }
    update([](CheckinEditorState& s) { s.recovering = true; });
    auto running = run([this]() { return recovery_->recoverPending(); });
    co_await std::move(running);
    if (self) {
        update([](CheckinEditorState& s) { s.recovering = false; });
    }
}

QCoro::Task<> CheckinEditorController::review() {
    return run([this]() { return runReview(); });
}

// Settles a rejected submission. The pending record leaves the state, and a session that is still
// a draft is marked as a conflict, for keepLocal() or adoptServer() to resolve. The definition is
// read without refreshDefinition(), so the availability flags stay as they are.
QCoro::Task<> CheckinEditorController::runReview() {
    const auto self = guardOf(this);
    auto reviewing = services_.repository->reviewRejected(checkinId_);
    const std::optional<CheckinSession> session = co_await std::move(reviewing);
    if (!self) {
        co_return;
    }
    update([&](CheckinEditorState& s) {
        s.pendingRecord.reset();
        if (session) {
            s.session = session;
        }
        s.conflict = session && session->status() == QStringLiteral("DRAFT");
    });
    auto reading = services_.repository->definition(checkinId_);
    const Json definition = co_await std::move(reading);
    if (self) {
        takeDefinition(objectJson(definition));
    }
}

// Does not go through run(), since no request is sent: the conflict is settled in the state and
// the result is stored as the draft.
QCoro::Task<> CheckinEditorController::keepLocal() {
    update([](CheckinEditorState& s) { CheckinRevisionConflict::keepLocal(s); });
    return flush();
}

QCoro::Task<> CheckinEditorController::adoptServer() {
    update([](CheckinEditorState& s) { CheckinRevisionConflict::adoptServer(s); });
    return flush();
}

QCoro::Task<> CheckinEditorController::recoverLegacy() {
    return run([this]() { return runRecoverLegacy(); });
}

// Sends a stored request of the older kind, which has no session. A failed send throws before
// forget(), so the request stays stored for another try.
QCoro::Task<> CheckinEditorController::runRecoverLegacy() {
    const auto self = guardOf(this);
    if (!state().legacyRequest) {
        co_return;
    }
    const PendingTavixCheckinRequest request = *state().legacyRequest;
    auto sending = legacy_->send(request);
    const TavixCheckinRecord record = co_await std::move(sending);
    if (!self) {
        co_return;
    }
    auto forgetting = legacy_->forget(request.requestId);
    co_await std::move(forgetting);
    if (!self) {
        co_return;
    }
    update([](CheckinEditorState& s) { s.legacyRequest.reset(); });
    if (services_.refreshSubmissionViews) {
        services_.refreshSubmissionViews(state().definition ? state().definition->courseId : std::nullopt, checkinId_);
    }
    // Asks for the new record to be opened; consumeOpenRecord() clears it.
    update([&](CheckinEditorState& s) { s.openRecordId = record.recordId; });
}

QCoro::Task<> CheckinEditorController::useUpdatedForm() {
    return run([this]() { return runUseUpdatedForm(); });
}

// Moves an open draft to the updated form by canceling its session and starting again with the
// answers carried over. It does not start while another matter is open, such as a pending record,
// a conflict or a running advice round.
QCoro::Task<> CheckinEditorController::runUseUpdatedForm() {
    const auto self = guardOf(this);
    const CheckinEditorState& s = state();
    if (s.pendingRecord || s.unconfirmedSessionId || s.legacyRequest || s.conflict || s.advicePending()) {
        co_return;
    }
    auto refreshing = refreshDefinition();
    const bool open = co_await std::move(refreshing);
    if (!self || !open) {
        co_return;
    }
    if (debounce_) {
        debounce_->cancel();
    }
    // The waits above leave room for change, so the session and the need for an update are tested
    // after this one and not before.
    auto waiting = drafts_->writesDone();
    co_await std::move(waiting);
    if (!self) {
        co_return;
    }
    if (!state().session || state().session->status() != QStringLiteral("DRAFT") ||
        !(state().hasUpdatedForm() || state().needsUpdatedAdviceFlow())) {
        co_return;
    }
    // A draft update already in the state comes from an earlier try that was confirmed and stored
    // but not finished, so the user is not asked again.
    if (!state().draftUpdate) {
        bool confirmed = false;
        if (confirm_) {
            auto asking = confirm_(CheckinConfirmRequest{state().hasUpdatedForm() ? CheckinConfirmRequest::Kind::updatedForm
                                                                                  : CheckinConfirmRequest::Kind::updatedAdvice});
            confirmed = co_await std::move(asking);
        }
        if (!self || !confirmed) {
            co_return;
        }
        const Json draftUpdate{{"sessionId", json::toStd(state().session->id())},
                               {"formSnapshot", state().session->json().value("formSnapshot", Json())},
                               {"answers", state().answers},
                               {"feedback", state().feedbackRequested}};
        // Stored before the session is canceled. If the app ends after the cancel, load() finds
        // this record, sees the CANCELED session and finishes the change; in the other order the
        // answers could be lost. If the cancel fails, the record stays and the next try goes on
        // from it.
        auto storing = services_.repository->putDraftUpdate(checkinId_, draftUpdate);
        co_await std::move(storing);
        if (!self) {
            co_return;
        }
        update([&](CheckinEditorState& next) { next.draftUpdate = draftUpdate; });
    }
    auto canceling = services_.repository->cancel(*state().session);
    const CheckinSession canceled = co_await std::move(canceling);
    if (!self) {
        co_return;
    }
    auto finishing = finishDraftUpdate(canceled);
    co_await std::move(finishing);
}

}  // namespace verdane
