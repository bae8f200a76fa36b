#include "features/checkins/application/checkin_editor_controller.h"

#include "core/database/account_document_store.h"
#include "core/di/guard.h"
#include "core/network/api/user_api.h"
#include "core/utils/one_shot_timers.h"
#include "features/checkins/application/checkin_draft_writer.h"
#include "features/checkins/domain/checkin_journal_rules.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"
#include "features/tavix/domain/tavix_draft_ids.h"
#include "features/tavix/domain/tavix_form_rejections.h"
#include "features/tavix/infrastructure/tavix_draft_store.h"
#include "features/tavix/infrastructure/tavix_pending_checkin_store.h"

#include <QCoroSignal>

#include <chrono>

namespace verdane {
namespace {

const QString& kDrafts = CheckinDraftWriter::collection();
const QString kDraftUpdates = QStringLiteral("checkin.session.draft-updates.v1");
const QString kDraftWriteFailed = QStringLiteral("本地草稿保存失败，请保留当前页面后重试");
const QString kRefreshDefinitionFirst = QStringLiteral("请先刷新打卡定义");
const QString kUnusableSchema = QStringLiteral("暂时无法读取题目分组，请刷新后重试。原有填写内容会保留。");

constexpr std::chrono::milliseconds kDraftDebounce{250};
constexpr std::chrono::milliseconds kAdvicePollInterval{3000};
constexpr int kMaxAdvicePolls = 30;

Json deepCopy(const Json& value) { return *json::parse(json::dump(value)); }

std::optional<QString> textOf(const Json& object, const char* key) {
    const Json value = object.is_object() ? object.value(key, Json()) : Json();
    return value.is_string() ? std::optional<QString>(json::toQt(value.get<std::string>())) : std::nullopt;
}

bool flagIn(const Json& object, const char* key) {
    const Json value = object.is_object() ? object.value(key, Json()) : Json();
    return value.is_boolean() && value.get<bool>();
}

// An advice that reached SUCCEEDED or FAILED in `after` and had not in `before`.
bool adviceNewlyFinished(const std::optional<CheckinSession>& before, const CheckinSession& after) {
    for (const Json& advice : after.advices()) {
        const Json status = advice.value("status", Json());
        if (status != Json("SUCCEEDED") && status != Json("FAILED")) {
            continue;
        }
        bool known = false;
        if (before) {
            for (const Json& old : before->advices()) {
                known = known || (old.value("adviceId", Json()) == advice.value("adviceId", Json()) &&
                                  old.value("status", Json()) == status);
            }
        }
        if (!known) {
            return true;
        }
    }
    return false;
}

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
        services_.repository ? services_.repository->store() : nullptr, state().draftKey(checkinId_),
        [this] { update([](CheckinEditorState& next) { next.errorText = kDraftWriteFailed; }); });
    connect(drafts_.get(), &CheckinDraftWriter::written, this, &CheckinEditorController::draftWritten);
}

CheckinEditorController::~CheckinEditorController() { close(); }

void CheckinEditorController::update(const std::function<void(CheckinEditorState&)>& change) {
    CheckinEditorState next = state();
    change(next);
    setState(std::move(next));
}

void CheckinEditorController::takeDefinition(const Json& object) {
    update([&](CheckinEditorState& s) {
        s.definition = TavixCheckin::fromJson(object);
        const Json schema = object.value("formSchema", Json());
        if (schema.is_object()) {
            s.definitionSchemaJson = schema;
        }
    });
}

QCoro::Task<> CheckinEditorController::load() {
    const auto self = guardOf(this);
    update([](CheckinEditorState& s) { s.loading = true; });
    const QString key = state().draftKey(checkinId_);
    const std::shared_ptr<AccountDocumentStore> store = services_.repository->store();
    try {
        auto readingPending = services_.repository->pending(checkinId_);
        std::optional<Json> pending = co_await std::move(readingPending);
        if (!self) {
            co_return;
        }
        auto readingUpdate = store->get(kDraftUpdates, key);
        std::optional<Json> draftUpdate = co_await std::move(readingUpdate);
        if (!self) {
            co_return;
        }
        std::optional<PendingTavixCheckinRequest> legacy;
        if (services_.legacyRequests) {
            auto readingLegacy = services_.legacyRequests->find(checkinId_);
            legacy = co_await std::move(readingLegacy);
            if (!self) {
                co_return;
            }
        }
        auto readingDraft = store->get(kDrafts, key);
        const std::optional<Json> draft = co_await std::move(readingDraft);
        if (!self) {
            co_return;
        }
        auto readingDefinition = services_.repository->storedDefinition(checkinId_);
        const std::optional<Json> cachedDefinition = co_await std::move(readingDefinition);
        if (!self) {
            co_return;
        }
        update([&](CheckinEditorState& s) {
            s.pendingRecord = pending;
            s.draftUpdate = draftUpdate;
            s.legacyRequest = legacy;
        });
        if (cachedDefinition && cachedDefinition->is_object()) {
            takeDefinition(*cachedDefinition);
        }

        auto readingCached = services_.repository->cachedSession(checkinId_, draft ? textOf(*draft, "sessionId") : std::nullopt);
        const std::optional<CheckinSession> cached = co_await std::move(readingCached);
        if (!self) {
            co_return;
        }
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
            const std::optional<TavixFormSchema> form = s.schema();
            if (form && form->isUsable()) {
                s.initialLoading = false;
            }
        });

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
                // Edits while the service was asked stay; the user compares when the server moved.
                if (!open) {
                    s.conflict = false;
                } else if (open->id() != sessionBefore || open->version() != versionBefore) {
                    s.conflict = !sameCheckinAnswers(open->answers(), s.answers);
                } else {
                    s.conflict = false;
                }
                settled = true;
                return;
            }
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
                    const Json base = draft->value("baseVersion", Json());
                    s.conflict = s.dirty && open && !(base.is_number_integer() && base.get<qint64>() == open->version());
                    settled = true;
                }
            }
            s.formGeneration += 1;
        });
        if (!settled && !state().session) {
            update([](CheckinEditorState& s) { s.storedFormSnapshot.reset(); });
            if (services_.formDrafts) {
                auto older = services_.formDrafts->load(TavixDraftIds::checkin(checkinId_));
                const std::optional<Json> formDraft = co_await std::move(older);
                if (!self) {
                    co_return;
                }
                if (formDraft && formDraft->value("answers", Json()).is_object()) {
                    update([&](CheckinEditorState& s) {
                        s.answers = (*formDraft)["answers"];
                        s.dirty = !s.answers.empty();
                        s.feedbackRequested = flagIn(*formDraft, "requestFeedback");
                        s.formGeneration += 1;
                    });
                }
            }
        }

        auto refreshing = refreshDefinition();
        co_await std::move(refreshing);
        if (!self) {
            co_return;
        }
        const CheckinEditorState& s = state();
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
            const TavixFormSchema stored = TavixFormSchema::fromJson(*s.storedFormSnapshot);
            if (stored.isUsable() && s.definition->formSchema.isUsable()) {
                update([&](CheckinEditorState& next) {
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
    update([](CheckinEditorState& s) {
        s.initialLoading = false;
        s.loading = false;
    });
    schedulePoll();
    scheduleRecovery(true);
}

void CheckinEditorController::changed(Json answers) {
    if (closed_) {
        return;
    }
    update([&](CheckinEditorState& s) {
        s.editCount += 1;
        s.answers = std::move(answers);
        s.dirty = true;
    });
    debounce_ = services_.timers->start(kDraftDebounce, [this] { flush().then([] {}); });
}

void CheckinEditorController::setFeedbackRequested(bool requested) {
    update([&](CheckinEditorState& s) { s.feedbackRequested = requested; });
    flush().then([] {});
}

Json CheckinEditorController::draftDocument() const {
    const CheckinEditorState& s = state();
    Json snapshot;
    if (s.session && s.session->json().contains("formSnapshot")) {
        snapshot = s.session->json()["formSnapshot"];
    } else if (s.definitionSchemaJson) {
        snapshot = *s.definitionSchemaJson;
    } else if (s.storedFormSnapshot) {
        snapshot = *s.storedFormSnapshot;
    }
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

void CheckinEditorController::acceptRefreshedSession(const CheckinSession& newer) {
    const CheckinEditorState& s = state();
    if (!s.session || s.session->id() != newer.id()) {
        return;
    }
    if (newer.version() < s.session->version() || newer.currentRevision() < s.session->currentRevision()) {
        return;
    }
    update([&](CheckinEditorState& next) {
        if (newer.currentRevision() != next.session->currentRevision() &&
            !sameCheckinAnswers(newer.answers(), next.answers)) {
            if (next.dirty) {
                next.conflict = newer.status() == QStringLiteral("DRAFT");
            } else {
                next.conflict = false;
                next.answers = newer.answers();
                next.formGeneration += 1;
            }
        }
        next.session = newer;
    });
}

QCoro::Task<> CheckinEditorController::afterClosed() {
    const auto self = guardOf(this);
    if (debounce_) {
        debounce_->cancel();
    }
    auto waiting = drafts_->writesDone();
    co_await std::move(waiting);
    if (!self) {
        co_return;
    }
    const std::shared_ptr<AccountDocumentStore> store = services_.repository->store();
    const QString key = state().draftKey(checkinId_);
    auto reading = store->get(kDrafts, key);
    const std::optional<Json> draft = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    const std::optional<QString> draftSession = draft ? textOf(*draft, "sessionId") : std::nullopt;
    if (draft && (!draftSession || (state().session && *draftSession == state().session->id()))) {
        auto removing = store->remove(kDrafts, key);
        co_await std::move(removing);
        if (!self) {
            co_return;
        }
    }
    if (services_.formDrafts) {
        auto removing = services_.formDrafts->remove(TavixDraftIds::checkin(checkinId_));
        co_await std::move(removing);
        if (!self) {
            co_return;
        }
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
            const std::optional<TavixCheckinRecord> record = s.session->finalRecord();
            s.finalRecordId = record ? std::optional<QString>(record->recordId) : s.session->finalRecordId();
        }
    });
}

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
    auto waiting = drafts_->writesDone();
    co_await std::move(waiting);
    if (!self) {
        co_return;
    }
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
    const std::shared_ptr<AccountDocumentStore> store = services_.repository->store();
    const QString key = state().draftKey(checkinId_);
    auto writing = store->put(kDrafts, key, document);
    co_await std::move(writing);
    auto removing = store->remove(kDraftUpdates, key);
    co_await std::move(removing);
    if (!self) {
        co_return;
    }
    update([](CheckinEditorState& next) { next.draftUpdate.reset(); });
}

void CheckinEditorController::appStateChanged(Qt::ApplicationState applicationState) {
    const bool resumed = applicationState == Qt::ApplicationActive;
    update([&](CheckinEditorState& s) { s.appResumed = resumed; });
    if (resumed) {
        update([](CheckinEditorState& s) {
            s.pollCount = 0;
            s.recoveryAttempts = 0;
        });
        if (state().busy || state().initialLoading) {
            return;
        }
        if (state().canAutoRecover()) {
            scheduleRecovery(true);
        } else {
            refresh().then([] {});
        }
        return;
    }
    pollTimer_.reset();
    recoveryTimer_.reset();
    flush().then([] {});
}

void CheckinEditorController::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    pollTimer_.reset();
    recoveryTimer_.reset();
    if (debounce_) {
        debounce_->cancel();
    }
    // The last answers reach the disk even when the page is gone before the write ends.
    const std::optional<TavixFormSchema> form = state().schema();
    if (state().editable() && form && form->isUsable() && !state().initialLoading) {
        drafts_->writeLast(draftDocument());
    }
}

void CheckinEditorController::consumeOpenRecord() {
    update([](CheckinEditorState& s) { s.openRecordId.reset(); });
}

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
    pollTimer_.reset();
    recoveryTimer_.reset();
    std::exception_ptr failure;
    try {
        auto running = action();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        const std::optional<UserApiException> apiFailure = userApiFailure(failure);
        if (state().unconfirmedSessionId) {
            const bool retryable = checkinReadBackRetryable(failure);
            update([&](CheckinEditorState& s) { s.retryable = retryable; });
        }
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
    update([](CheckinEditorState& s) {
        s.busy = false;
        s.keepDraftEditable = false;
    });
    schedulePoll();
    scheduleRecovery(false);
}

QCoro::Task<> CheckinEditorController::handleAvailabilityRefusal(UserApiException error) {
    const auto self = guardOf(this);
    update([&](CheckinEditorState& s) {
        s.frequencyLimited = error.errorCode() == QStringLiteral("TAVIX_CHECKIN_FREQUENCY_LIMIT");
        s.availabilityError = error;
    });
    try {
        auto reading = services_.repository->pending(checkinId_);
        const std::optional<Json> pending = co_await std::move(reading);
        if (!self) {
            co_return;
        }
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
                        s.conflict = s.dirty && !sameCheckinAnswers(session->answers(), s.answers);
                    }
                });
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

void CheckinEditorController::reportText(const QString& text) {
    update([&](CheckinEditorState& s) {
        s.errorText = text;
        s.message = nullptr;
        s.messageText = text;
        s.messageSerial += 1;
    });
}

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
    auto flushing = flush();
    co_await std::move(flushing);
    if (!self) {
        co_return false;
    }
    const std::optional<CheckinSession> before = state().session;
    const Json sent = state().answers;
    std::optional<CheckinSession> after = before;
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
        const qint64 previous = before ? before->currentRevision() : 0;
        const bool ours = previous + 1 >= after->currentRevision() || sameCheckinAnswers(after->answers(), sent);
        update([&](CheckinEditorState& s) {
            if (ours) {
                s.dirty = false;
            } else {
                s.conflict = true;
                s.dirty = true;
            }
        });
        auto flushingAgain = flush();
        co_await std::move(flushingAgain);
        co_return ours;
    }
    auto closing = afterClosed();
    co_await std::move(closing);
    co_return false;
}

QCoro::Task<> CheckinEditorController::finalize() {
    return run([this]() { return runFinalize(); });
}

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
    update([&](CheckinEditorState& s) { s.session = finalized; });
    auto closing = afterClosed();
    co_await std::move(closing);
}

QCoro::Task<> CheckinEditorController::requestAdvice() {
    return run([this]() { return runRequestAdvice(); });
}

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
    update([](CheckinEditorState& next) {
        next.unconfirmedSessionId = next.session->id();
        next.retryable = true;
    });
    auto readingBack = readConfirmedSession();
    co_await std::move(readingBack);
    if (!self) {
        co_return;
    }
    update([](CheckinEditorState& next) {
        next.pollCount = 0;
        next.revealAdviceSerial += 1;
    });
}

void CheckinEditorController::schedulePoll() {
    pollTimer_.reset();
    const CheckinEditorState& s = state();
    if (closed_ || s.busy || s.pendingRecord || s.unconfirmedSessionId || !s.session || s.session->pendingRounds() == 0 ||
        s.pollCount >= kMaxAdvicePolls || !s.appResumed) {
        return;
    }
    pollTimer_ = services_.timers->start(kAdvicePollInterval, [this] { poll().then([] {}); });
}

QCoro::Task<> CheckinEditorController::poll() {
    const auto self = guardOf(this);
    update([](CheckinEditorState& s) { s.pollCount += 1; });
    const std::optional<CheckinSession> before = state().session;
    if (!before) {
        co_return;
    }
    try {
        auto reading = services_.repository->get(before->id());
        const CheckinSession newer = co_await std::move(reading);
        if (!self || state().busy) {
            co_return;
        }
        const bool finished = adviceNewlyFinished(before, newer);
        acceptRefreshedSession(newer);
        if (finished) {
            update([](CheckinEditorState& s) { s.revealAdviceSerial += 1; });
        }
        schedulePoll();
    } catch (...) {
        if (!self) {
            co_return;
        }
        const std::exception_ptr error = std::current_exception();
        update([&](CheckinEditorState& s) { s.error = error; });
    }
}

QCoro::Task<> CheckinEditorController::refresh() {
    return run([this]() { return runRefresh(); }, !state().canAutoRecover());
}

QCoro::Task<> CheckinEditorController::runRefresh() {
    const auto self = guardOf(this);
    if (state().canAutoRecover()) {
        auto recovering = recoverPending();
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

void CheckinEditorController::scheduleRecovery(bool immediate) {
    const CheckinEditorState& s = state();
    if (!s.pendingRecord && !s.unconfirmedSessionId) {
        update([](CheckinEditorState& next) { next.recoveryAttempts = 0; });
    }
    if (closed_ || !s.appResumed || s.initialLoading || s.busy || !s.canAutoRecover() ||
        (recoveryTimer_ && recoveryTimer_->active())) {
        return;
    }
    const std::chrono::milliseconds delay =
        immediate ? std::chrono::milliseconds(0) : std::chrono::milliseconds(checkinRecoveryDelay(s.recoveryAttempts));
    recoveryTimer_ = services_.timers->start(delay, [this] {
        recoveryTimer_.reset();
        const CheckinEditorState& now = state();
        if (closed_ || !now.appResumed || now.busy || !now.canAutoRecover()) {
            return;
        }
        update([](CheckinEditorState& next) { next.recoveryAttempts += 1; });
        recover().then([] {});
    });
}

QCoro::Task<> CheckinEditorController::recover() {
    const auto self = guardOf(this);
    if (closed_ || state().busy) {
        co_return;
    }
    update([](CheckinEditorState& s) { s.recovering = true; });
    auto running = run([this]() { return recoverPending(); });
    co_await std::move(running);
    if (self) {
        update([](CheckinEditorState& s) { s.recovering = false; });
    }
}

QCoro::Task<> CheckinEditorController::recoverPending() {
    const auto self = guardOf(this);
    if (!state().pendingRecord && state().unconfirmedSessionId) {
        auto readingBack = readConfirmedSession();
        co_await std::move(readingBack);
        co_return;
    }
    auto replaying = services_.repository->recover(checkinId_);
    const Json answer = co_await std::move(replaying);
    if (!self) {
        co_return;
    }
    update([](CheckinEditorState& s) { s.pendingRecord.reset(); });
    if (!answer.is_object() || !answer.value("sessionId", Json()).is_string() || !answer.contains("revisions")) {
        if (state().session) {
            update([](CheckinEditorState& s) {
                s.unconfirmedSessionId = s.session->id();
                s.retryable = true;
            });
            auto readingBack = readConfirmedSession();
            co_await std::move(readingBack);
        }
    } else {
        const CheckinSession session = CheckinSession::fromJson(answer);
        update([&](CheckinEditorState& s) { s.session = session; });
        if (!state().definition && session.status() == QStringLiteral("DRAFT")) {
            update([&](CheckinEditorState& s) {
                s.unconfirmedSessionId = session.id();
                s.retryable = true;
            });
            auto readingBack = readConfirmedSession();
            co_await std::move(readingBack);
            if (!self) {
                co_return;
            }
        }
        if (session.status() == QStringLiteral("CANCELED") && state().draftUpdate) {
            auto refreshing = refreshDefinition();
            co_await std::move(refreshing);
            if (!self) {
                co_return;
            }
            auto finishing = finishDraftUpdate(session);
            co_await std::move(finishing);
        } else if (session.status() == QStringLiteral("DRAFT")) {
            update([&](CheckinEditorState& s) {
                const bool differs = !sameCheckinAnswers(s.answers, session.answers());
                s.conflict = differs;
                s.dirty = differs;
            });
            auto flushing = flush();
            co_await std::move(flushing);
        } else {
            auto closing = afterClosed();
            co_await std::move(closing);
        }
    }
    if (self) {
        update([](CheckinEditorState& s) { s.pollCount = 0; });
    }
}

QCoro::Task<> CheckinEditorController::readConfirmedSession() {
    const auto self = guardOf(this);
    const std::optional<QString> id = state().unconfirmedSessionId;
    if (!id) {
        co_return;
    }
    auto reading = services_.repository->get(*id);
    const CheckinSession session = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    if (!state().definition) {
        auto refreshing = refreshDefinition();
        co_await std::move(refreshing);
        if (!self) {
            co_return;
        }
    }
    if (!state().session) {
        update([&](CheckinEditorState& s) { s.session = session; });
    }
    acceptRefreshedSession(session);
    update([](CheckinEditorState& s) {
        s.unconfirmedSessionId.reset();
        s.retryable = true;
    });
    if (session.status() == QStringLiteral("DRAFT")) {
        auto flushing = flush();
        co_await std::move(flushing);
    } else {
        auto closing = afterClosed();
        co_await std::move(closing);
    }
    if (self) {
        update([](CheckinEditorState& s) {
            s.pollCount = 0;
            s.revealAdviceSerial += 1;
        });
    }
}

QCoro::Task<> CheckinEditorController::review() {
    return run([this]() { return runReview(); });
}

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

QCoro::Task<> CheckinEditorController::keepLocal() {
    update([](CheckinEditorState& s) { s.conflict = false; });
    return flush();
}

QCoro::Task<> CheckinEditorController::adoptServer() {
    update([](CheckinEditorState& s) {
        s.conflict = false;
        s.dirty = false;
        if (s.session) {
            s.answers = s.session->answers();
        }
        s.formGeneration += 1;
    });
    return flush();
}

QCoro::Task<> CheckinEditorController::recoverLegacy() {
    return run([this]() { return runRecoverLegacy(); });
}

QCoro::Task<> CheckinEditorController::runRecoverLegacy() {
    const auto self = guardOf(this);
    if (!state().legacyRequest) {
        co_return;
    }
    const PendingTavixCheckinRequest request = *state().legacyRequest;
    Json body{{"requestId", json::toStd(request.requestId)},
              {"definitionRevision", request.definitionRevision},
              {"answers", request.answers},
              {"requestFeedback", request.requestFeedback}};
    if (request.feedbackRequestId) {
        body["feedbackRequestId"] = json::toStd(*request.feedbackRequestId);
    }
    auto posting = services_.repository->postRecord(request.checkinId, body);
    const Json answer = co_await std::move(posting);
    const TavixCheckinRecord record = TavixCheckinRecord::fromJson(answer);
    if (!self) {
        co_return;
    }
    if (services_.legacyRequests) {
        auto removing = services_.legacyRequests->remove(request.requestId);
        co_await std::move(removing);
        if (!self) {
            co_return;
        }
    }
    update([](CheckinEditorState& s) { s.legacyRequest.reset(); });
    if (services_.refreshSubmissionViews) {
        services_.refreshSubmissionViews(state().definition ? state().definition->courseId : std::nullopt, checkinId_);
    }
    update([&](CheckinEditorState& s) { s.openRecordId = record.recordId; });
}

QCoro::Task<> CheckinEditorController::useUpdatedForm() {
    return run([this]() { return runUseUpdatedForm(); });
}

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
    auto waiting = drafts_->writesDone();
    co_await std::move(waiting);
    if (!self) {
        co_return;
    }
    if (!state().session || state().session->status() != QStringLiteral("DRAFT") ||
        !(state().hasUpdatedForm() || state().needsUpdatedAdviceFlow())) {
        co_return;
    }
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
        auto storing = services_.repository->store()->put(kDraftUpdates, state().draftKey(checkinId_), draftUpdate);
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
