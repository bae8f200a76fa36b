#include "features/course_services/application/team_summary_controller.h"

#include "core/di/guard.h"
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "features/course_services/domain/course_service_journal.h"
#include "features/course_services/infrastructure/course_service_repository.h"
#include "features/tavix/domain/entities/tavix_form_schema.h"
#include "features/tavix/domain/tavix_answer_validation.h"

namespace verdane {
namespace {

std::optional<QString> summaryString(const std::optional<Json>& object, const char* key) {
    if (!object || !object->is_object()) {
        return std::nullopt;
    }
    const auto found = object->find(key);
    if (found == object->end() || !found->is_string()) {
        return std::nullopt;
    }
    return json::toQt(found->get<std::string>());
}

std::optional<qint64> summaryNumber(const std::optional<Json>& object, const char* key) {
    if (!object || !object->is_object()) {
        return std::nullopt;
    }
    const auto found = object->find(key);
    if (found == object->end() || !found->is_number()) {
        return std::nullopt;
    }
    return found->is_number_integer() ? found->get<qint64>() : static_cast<qint64>(found->get<double>());
}

std::optional<Json> summaryMember(const std::optional<Json>& object, const char* key) {
    if (!object || !object->is_object() || !object->contains(key)) {
        return std::nullopt;
    }
    return (*object)[key];
}

Json summaryVersion(const std::optional<Json>& submission) {
    const std::optional<Json> version = summaryMember(submission, "version");
    return version && version->is_number() ? *version : Json(0);
}

bool summarySubmittedStatus(const std::optional<Json>& submission) {
    const std::optional<QString> status = summaryString(submission, "status");
    return status == QLatin1String("SUBMITTED") || status == QLatin1String("REVIEWED");
}

std::optional<Json> summaryObjectMember(const std::optional<Json>& object, const char* key) {
    std::optional<Json> member = summaryMember(object, key);
    return member && member->is_object() ? member : std::nullopt;
}

}  // namespace

TeamSummaryController::TeamSummaryController(std::shared_ptr<CourseServiceRepository> repository,
                                             std::optional<Json> entry, std::optional<QString> submissionId,
                                             std::shared_ptr<OneShotTimers> timers,
                                             std::function<void()> refreshSummaries)
    : StateNotifier<TeamSummaryState>(TeamSummaryState{}), repository_(std::move(repository)),
      entry_(std::move(entry)), submissionId_(std::move(submissionId)), timers_(std::move(timers)),
      refreshSummaries_(std::move(refreshSummaries)) {}

TeamSummaryController::~TeamSummaryController() = default;

void TeamSummaryController::dispose() {
    draftTimer_.reset();
    StateNotifier<TeamSummaryState>::dispose();
}

void TeamSummaryController::showError(std::exception_ptr error) {
    update([&](TeamSummaryState& s) { s.error = std::move(error); });
}

bool TeamSummaryController::submitted() const { return summarySubmittedStatus(state().submission); }

bool TeamSummaryController::editable() const {
    const TeamSummaryState& s = state();
    return summaryMember(s.available, "canSubmit") == Json(true) && !submitted() && !s.pending && !s.busy &&
           !s.conflictingDraft;
}

bool TeamSummaryController::valid() const {
    const std::optional<Json> schema = summaryMember(state().definition, "formSchema");
    return validateTavixAnswers(TavixFormSchema::fromJson(schema.value_or(Json())), state().answers).isValid();
}

bool TeamSummaryController::canReconcile() const {
    return state().pending && courseServiceReleasable(*state().pending);
}

QCoro::Task<> TeamSummaryController::load(bool keepDraft) {
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    std::exception_ptr failure;
    try {
        std::optional<Json> submission;
        const std::optional<QString> knownId =
            submissionId_ ? submissionId_
                          : (summaryString(state().submission, "submissionId")
                                 ? summaryString(state().submission, "submissionId")
                                 : summaryString(entry_, "submissionId"));
        if (knownId) {
            auto reading = repository->submission(*knownId);
            submission = co_await std::move(reading);
            if (!self) {
                co_return;
            }
        }
        const std::optional<qint64> summaryId = submission ? summaryNumber(submission, "summaryId")
                                                           : summaryNumber(summaryObjectMember(entry_, "definition"), "summaryId");
        const std::optional<qint64> termId =
            submission ? summaryNumber(submission, "termId") : summaryNumber(entry_, "termId");
        if (!summaryId || !termId) {
            throw FormatException(QStringLiteral("服务总结数据不完整"));
        }
        std::vector<Json> list;
        std::exception_ptr listFailure;
        try {
            auto listing = repository->available();
            list = co_await std::move(listing);
        } catch (...) {
            if (!submission) {
                throw;
            }
            listFailure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        std::optional<Json> available;
        for (const Json& each : list) {
            if (summaryNumber(summaryObjectMember(each, "definition"), "summaryId") == summaryId &&
                summaryNumber(each, "termId") == termId) {
                available = each;
                break;
            }
        }
        if (!submission && summaryString(available, "submissionId")) {
            auto reading = repository->submission(*summaryString(available, "submissionId"));
            submission = co_await std::move(reading);
            if (!self) {
                co_return;
            }
        }
        std::optional<Json> definition = summaryMember(submission, "definitionSnapshot");
        if (!definition) {
            definition = summaryMember(available, "definition");
        }
        if (!definition) {
            definition = summaryMember(entry_, "definition");
        }
        if (!definition || !definition->is_object()) {
            throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
        }
        const QString key = teamSummaryKey(*summaryId, *termId);
        auto draftRead = repository->draft(courseServiceJournal::summaryDrafts, key);
        const std::optional<Json> draft = co_await std::move(draftRead);
        auto pendingRead = repository->pending(key);
        const std::optional<Json> pending = co_await std::move(pendingRead);
        if (!self) {
            co_return;
        }
        const bool isSubmitted = summarySubmittedStatus(submission);
        std::optional<Json> conflicting;
        if (!isSubmitted && !pending && draft) {
            const bool sameBase = summaryMember(draft, "version").value_or(Json()) == summaryVersion(submission) &&
                                  summaryMember(draft, "definition").value_or(Json()) == *definition;
            if (!sameBase) {
                conflicting = draft;
            }
        }
        update([&](TeamSummaryState& s) {
            s.submission = submission;
            s.available = available;
            s.definition = definition;
            s.pending = pending;
            s.draftKey = key;
            s.previousDraft = summaryObjectMember(draft, "previousDraft");
            s.conflictingDraft = conflicting;
            if (isSubmitted && !pending) {
                s.answers = summaryMember(submission, "answers").value_or(Json::object());
                s.dirty = false;
                ++s.formGeneration;
            } else if (!keepDraft) {
                std::optional<Json> answers = summaryObjectMember(summaryObjectMember(pending, "body"), "answers");
                if (!answers) {
                    answers = summaryObjectMember(draft, "answers");
                }
                if (!answers) {
                    answers = summaryObjectMember(submission, "answers");
                }
                s.answers = answers.value_or(Json::object());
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

QCoro::Task<> TeamSummaryController::fallBackToDraft() {
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    std::optional<qint64> summaryId = summaryNumber(state().submission, "summaryId");
    if (!summaryId) {
        summaryId = summaryNumber(state().definition, "summaryId");
    }
    if (!summaryId) {
        summaryId = summaryNumber(summaryObjectMember(entry_, "definition"), "summaryId");
    }
    std::optional<qint64> termId = summaryNumber(state().submission, "termId");
    if (!termId) {
        termId = summaryNumber(entry_, "termId");
    }
    if (!summaryId || !termId) {
        co_return;
    }
    try {
        const QString key = teamSummaryKey(*summaryId, *termId);
        auto draftRead = repository->draft(courseServiceJournal::summaryDrafts, key);
        const std::optional<Json> draft = co_await std::move(draftRead);
        auto pendingRead = repository->pending(key);
        const std::optional<Json> pending = co_await std::move(pendingRead);
        const std::optional<Json> definition = summaryObjectMember(draft, "definition");
        if (!self || !definition) {
            co_return;
        }
        update([&](TeamSummaryState& s) {
            s.definition = definition;
            s.available.reset();
            s.pending = pending;
            s.draftKey = key;
            std::optional<Json> answers = summaryObjectMember(summaryObjectMember(pending, "body"), "answers");
            s.answers = answers ? *answers : summaryObjectMember(draft, "answers").value_or(Json::object());
            s.dirty = false;
            ++s.formGeneration;
        });
    } catch (...) {
    }
}

void TeamSummaryController::changed(Json answers) {
    update([&](TeamSummaryState& s) {
        s.answers = std::move(answers);
        s.dirty = true;
    });
    draftTimer_ = timers_->start(draftDelay, [self = guardOf(this)] {
        if (!self) {
            return;
        }
        self->persistShowingFailure().then([] {});
    });
}

QCoro::Task<> TeamSummaryController::persist() {
    const TeamSummaryState& s = state();
    if (!s.draftKey || s.conflictingDraft || !s.dirty) {
        co_return;
    }
    Json draft = Json::object();
    draft["answers"] = s.answers;
    draft["definition"] = s.definition.value_or(Json::object());
    draft["version"] = summaryVersion(s.submission);
    if (s.previousDraft) {
        draft["previousDraft"] = *s.previousDraft;
    }
    const std::shared_ptr<AccountDocumentStore> documents = repository_->documents();
    const QString key = *s.draftKey;
    auto writing = drafts_.run([documents, key, draft]() {
        return documents->put(courseServiceJournal::summaryDrafts, key, draft);
    });
    co_await std::move(writing);
}
QCoro::Task<> TeamSummaryController::persistShowingFailure() {
    const auto self = guardOf(this);
    std::exception_ptr failure;
    try {
        auto writing = persist();
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        showError(failure);
    }
}

QCoro::Task<> TeamSummaryController::save(bool submit, Json answers) {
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
    draftTimer_.reset();
    std::exception_ptr failure;
    try {
        auto writing = persist();
        co_await std::move(writing);
        if (!self) {
            co_return;
        }
        auto draftRead = repository->draft(courseServiceJournal::summaryDrafts, key);
        const std::optional<Json> draft = co_await std::move(draftRead);
        if (!self) {
            co_return;
        }
        const std::optional<qint64> summaryId = summaryNumber(state().definition, "summaryId");
        const std::optional<qint64> termId = summaryNumber(state().available, "termId");
        if (!summaryId || !termId) {
            throw FormatException(QStringLiteral("服务总结数据不完整"));
        }
        Json body = Json::object();
        body["expectedVersion"] = summaryVersion(state().submission);
        body["action"] = submit ? "SUBMIT" : "SAVE_DRAFT";
        body["answers"] = answers;
        auto sending = repository->sendSummary(*summaryId, *termId, std::move(body));
        Json answer = co_await std::move(sending);
        if (draft) {
            auto removing = repository->dropDraft(courseServiceJournal::summaryDrafts, key, *draft);
            co_await std::move(removing);
        }
        if (!self) {
            co_return;
        }
        update([&](TeamSummaryState& s) {
            s.submission = std::move(answer);
            s.dirty = false;
            s.pending.reset();
        });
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
        std::optional<Json> pending;
        try {
            auto reading = repository->pending(key);
            pending = co_await std::move(reading);
        } catch (...) {
            pending.reset();
        }
        if (!self) {
            co_return;
        }
        update([&](TeamSummaryState& s) { s.pending = std::move(pending); });
    }
    update([](TeamSummaryState& s) { s.busy = false; });
}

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
        auto waiting = drafts_.settled();
        co_await std::move(waiting);
        auto draftRead = repository->draft(courseServiceJournal::summaryDrafts, key);
        const std::optional<Json> draft = co_await std::move(draftRead);
        auto replaying = repository->recover(key);
        Json answer = co_await std::move(replaying);
        if (draft) {
            auto removing = repository->dropDraft(courseServiceJournal::summaryDrafts, key, *draft);
            co_await std::move(removing);
        }
        if (!self) {
            co_return;
        }
        update([&](TeamSummaryState& s) {
            s.submission = std::move(answer);
            s.pending.reset();
            s.dirty = false;
        });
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
    update([&](TeamSummaryState& s) {
        if (failure) {
            s.error = failure;
        }
        s.busy = false;
    });
}

QCoro::Task<> TeamSummaryController::reconcile() {
    if (!state().draftKey || state().busy) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CourseServiceRepository> repository = repository_;
    const QString key = *state().draftKey;
    const std::optional<QString> submissionId = summaryString(state().submission, "submissionId");
    update([](TeamSummaryState& s) { s.busy = true; });
    std::exception_ptr failure;
    try {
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
        s.previousDraft = std::exchange(s.conflictingDraft, std::nullopt);
        s.dirty = true;
    });
    auto writing = persistShowingFailure();
    co_await std::move(writing);
}

bool TeamSummaryController::canPop() const { return !state().dirty && !state().busy; }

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
    co_return !state().busy;
}

}  // namespace verdane
