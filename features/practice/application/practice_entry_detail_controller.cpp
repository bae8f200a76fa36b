/*
 * Holds the state of one practice entry's page and carries out the changes made there. load()
 * shows the stored copy first, then the service's answer, then the occurrence the entry belongs
 * to. Changes run through execute(), which marks the page busy, waits for the request and, on
 * success, invalidates the practice data and loads again. Coroutines that touch the controller
 * after a wait hold a guard, since it may be gone by then. Two further methods prepare the
 * composer's opening, for appending to a synced entry or editing a queued one.
 */
#include "features/practice/application/practice_entry_detail_controller.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api_exception.h"
#include "core/network/snapshots/read_failures.h"
#include "core/platform/settled.h"
#include "features/auth/application/auth_providers.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/domain/offline_record_queue.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_repository.h"
#include "features/practice/domain/practice_schedule_rules.h"
#include "features/practice/domain/practice_type.h"


namespace verdane {

namespace {

// The order of the tests matters: reading a missing key of a const Json is undefined, so
// contains() must come first.
bool detailHasText(const Json& entry, const char* key) {
    return entry.contains(key) && entry[key].is_string();
}

std::optional<QString> detailText(const Json& entry, const char* key) {
    if (detailHasText(entry, key)) {
        return json::toQt(entry[key].get<std::string>());
    }
    return std::nullopt;
}

// Rethrows the stored exception to learn its type. A UserApiException without a status code means
// that no reply arrived; one with a status such as 404 is an answer, and other exceptions are not
// taken for lost connections.
bool detailNoAnswer(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserApiException& failure) {
        return !failure.statusCode().has_value();
    } catch (...) {
    }
    return false;
}

}  // namespace

// False while no entry is loaded, like voided() below.
bool PracticeEntryDetailState::localPending() const { return entry && entry->localPending(); }

bool PracticeEntryDetailState::voided() const { return entry && entry->voided(); }

// The account read here is kept as the owner for the controller's whole life; ownerSignedIn()
// compares later readings with it.
PracticeEntryDetailController::PracticeEntryDetailController(ProviderContainer& container, QString entryId)
    : StateNotifier(PracticeEntryDetailState{}),
      container_(container),
      entryId_(std::move(entryId)),
      owner_(*container.read(currentUserIdProvider)) {}

bool PracticeEntryDetailController::ownerSignedIn() const {
    return *container_.read(currentUserIdProvider) == owner_;
}

// Reads the entry without checking for it, so callers first make sure that state().entry is set.
// The number goes along with a change to say which version the user was looking at.
qint64 PracticeEntryDetailController::version() const {
    return json::requireInt64(state().entry->json(), "version", DataOperation::apiObject);
}

QCoro::Task<> PracticeEntryDetailController::load() {
    const auto self = guardOf(this);
    // Makes a newer load win. If load 1 is still waiting when load 2 starts, the counter stands at
    // 2, `current` turns false for load 1, and its late result or failure is dropped.
    const int generation = ++loadGeneration_;
    const auto current = [&] { return self && self->loadGeneration_ == generation && self->ownerSignedIn(); };
    // A copy in the coroutine's frame, so the id can still be used after a wait during which the
    // controller was destroyed.
    const QString entryId = entryId_;
    std::exception_ptr failure;
    try {
        if (!ownerSignedIn()) {
            co_return;  // the page shows nothing for another account
        }
        const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
        // The stored copy fills an empty page quickly. On a reload this step is skipped, so older
        // content does not replace what is shown.
        if (!state().entry) {
            try {
                auto reading = repository->entry(entryId, false);
                const PracticeEntry stored = PracticeEntry::fromJson(co_await std::move(reading));
                // Checked again after the wait, because another load may have filled in the entry
                // meanwhile.
                if (current() && !self->state().entry) {
                    self->update([&](PracticeEntryDetailState& s) { s.entry = stored; });
                }
            } catch (...) {
                // Nothing stored yet: the service's answer decides.
            }
            // Stops before the request to the service when the page was closed, the account
            // changed or a newer load began.
            if (!current()) {
                co_return;
            }
        }
        Json entry;
        bool unanswered = false;
        try {
            auto reading = repository->entry(entryId, true);
            entry = co_await std::move(reading);
        } catch (...) {
            // An actual answer, such as a refusal, must reach the outer handler: falling back to
            // the stored copy would hide it.
            if (!detailNoAnswer(std::current_exception())) {
                throw;
            }
            // A flag is needed because co_await is not allowed inside a catch block; the second
            // reading therefore happens after it.
            unanswered = true;
        }
        if (unanswered) {
            // No answer came from the service: the stored copy, when there is one.
            auto reading = repository->entry(entryId, false);
            // If this reading fails too, the exception goes to the outer handler and becomes the
            // page's error.
            entry = co_await std::move(reading);
        }
        if (!current()) {
            co_return;
        }
        // Parsed before the state is touched, so an unreadable entry ends as an error without a
        // half-made update.
        const PracticeEntry shown = PracticeEntry::fromJson(entry);
        const bool linked = shown.text("occurrenceId") || shown.text("planStepId");
        // The entry is shown before its occurrence is looked up, so a slow lookup does not hold
        // back the page; occurrenceLoading marks the gap.
        self->update([&](PracticeEntryDetailState& s) {
            s.entry = shown;
            s.occurrence.reset();
            s.occurrenceLoading = linked;
            s.error = nullptr;
            s.notice = PracticeEntryDetailState::Notice::none;
            s.settled = true;
        });
        if (linked) {
            std::optional<PracticeOccurrence> occurrence;
            try {
                auto finding = repository->entryOccurrence(entry);
                occurrence = co_await std::move(finding);
            } catch (...) {
                // The planned time then reads as unavailable.
            }
            // Runs after a failed lookup as well: the occurrence is then empty and the loading
            // mark is cleared.
            if (current()) {
                self->update([&](PracticeEntryDetailState& s) {
                    s.occurrence = std::move(occurrence);
                    s.occurrenceLoading = false;
                });
            }
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Failures of an outdated load are dropped just like its results.
    if (current()) {
        const bool denied = isReadAccessDenied(failure);
        self->update([&](PracticeEntryDetailState& s) {
            s.error = failure;
            s.settled = true;
            // When access is denied, the content already on the page is removed. After other
            // failures it stays visible beside the error.
            if (denied) {
                s.entry.reset();
                s.occurrence.reset();
                s.occurrenceLoading = false;
            }
        });
    }
}

// The change is taken by value and so lives in this coroutine's frame: what its lambda captured
// stays alive until the request has finished.
QCoro::Task<> PracticeEntryDetailController::execute(Change change) {
    const auto self = guardOf(this);
    update([](PracticeEntryDetailState& s) {
        s.busy = true;
        s.error = nullptr;
        s.notice = PracticeEntryDetailState::Notice::none;
    });
    // settled() hands back a failure as a value, so the code below can clear `busy` on both paths.
    auto changing = settled(change());
    const Settled<void> changed = co_await std::move(changing);
    if (!self) {
        co_return;
    }
    if (!changed.error) {
        // Must come before load(), so that other practice data is already marked stale when the
        // entry is read again. After a failed change nothing is invalidated or reloaded.
        invalidatePracticeRemotes(self->container_);
        auto loading = self->load();
        co_await std::move(loading);
        if (!self) {
            co_return;
        }
    }
    self->update([&](PracticeEntryDetailState& s) {
        // An error is written only when the change itself failed; otherwise one set by the reload
        // would be wiped out here.
        if (changed.error) {
            s.error = changed.error;
        }
        s.busy = false;
    });
}

// Like the other changes below, it takes the version before the request starts and does nothing
// without an entry. No guard is needed, as no member is used after the wait.
QCoro::Task<> PracticeEntryDetailController::voidEntry(QString reason) {
    if (!state().entry) {
        co_return;
    }
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    const qint64 at = version();
    const QString id = entryId_;
    auto running = execute([repository, id, at, reason] { return repository->voidEntry(id, at, reason); });
    co_await std::move(running);
}

QCoro::Task<> PracticeEntryDetailController::restoreEntry() {
    if (!state().entry) {
        co_return;
    }
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    const qint64 at = version();
    const QString id = entryId_;
    auto running = execute([repository, id, at] { return repository->restoreEntry(id, at); });
    co_await std::move(running);
}

QCoro::Task<> PracticeEntryDetailController::editNote(QString note) {
    if (!state().entry) {
        co_return;
    }
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    const qint64 at = version();
    const QString id = entryId_;
    // The body names the note alone; an emptied note is sent as "" and not as null.
    const Json body{{"note", json::toStd(note)}};
    auto running = execute([repository, id, at, body] { return repository->updateEntry(id, at, body); });
    co_await std::move(running);
}

std::vector<PracticeOccurrence> PracticeEntryDetailController::correctionCandidates(
    const std::vector<PracticeOccurrence>& occurrences, qint64 now) {
    std::vector<PracticeOccurrence> open;
    for (const PracticeOccurrence& occurrence : occurrences) {
        const Json& json = occurrence.json();
        // An occurrence without a status is passed over like one that is no longer pending.
        if (!(json.contains("status") && json["status"] == "PENDING")) {
            continue;
        }
        const std::optional<qint64> scheduledAt = occurrence.scheduledAt();
        // Keeps what could be recorded by now, counting the 15-minute lead. With a scheduledAt of
        // 1 000 000 it is kept from now = 100 000 on, but not at 99 999. One without a planned
        // time is kept too.
        if (!scheduledAt || *scheduledAt - practiceOpeningLeadMs <= now) {
            open.push_back(occurrence);
        }
    }
    return open;
}

QCoro::Task<> PracticeEntryDetailController::correctOccurrence(OccurrenceChooser choose) {
    if (!state().entry) {
        co_return;
    }
    const Json entry = state().entry->toJson();
    const std::optional<QString> planId = state().entry->text("planId");
    if (!planId) {
        // An entry without a plan has no occurrences to choose from, so the page gets a notice in
        // place of a request.
        update([](PracticeEntryDetailState& s) { s.notice = PracticeEntryDetailState::Notice::freeEntry; });
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    const qint64 at = version();
    const qint64 now = (*container_.read(practiceClockProvider))();
    const std::optional<qint64> anchor = state().occurrence ? state().occurrence->scheduledAt() : std::nullopt;
    // The anchor decides which days are offered: the planned time of the present occurrence when
    // it is loaded, else the time the entry was created.
    const qint64 anchorTime = anchor.value_or(json::requireInt64(entry, "createdAt", DataOperation::apiObject));
    auto running = execute([this, repository, entry, planId, at, now, anchorTime, choose] {
        return correctionSteps(repository, entry, *planId, at, now, anchorTime, choose);
    });
    co_await std::move(running);
}

QCoro::Task<> PracticeEntryDetailController::correctionSteps(std::shared_ptr<PracticeRepository> repository, Json entry,
                                                             QString planId, qint64 at, qint64 now, qint64 anchorTime,
                                                             OccurrenceChooser choose) {
    const auto self = guardOf(this);
    auto reading = repository->plan(planId);
    const PracticePlan plan = co_await std::move(reading);
    std::vector<PracticeOccurrence> occurrences;
    // These plans bring their own list of steps; the others are asked for the occurrences around
    // the anchor.
    if (plan.type() == PracticeType::custom || plan.isSeedCycle()) {
        occurrences = plan.steps();
    } else {
        const qint64 day = PracticeScheduleRules::dayStart(anchorTime);
        // Spans 15 days, the anchor's own day with seven on either side. For an anchor on the 15th
        // it runs from the start of the 8th to the start of the 23rd.
        auto scheduling = repository->schedule(planId, day - 7 * PracticeScheduleRules::dayMs,
                                               day + 8 * PracticeScheduleRules::dayMs);
        occurrences = co_await std::move(scheduling);
    }
    // Keeps the chooser from opening for a page that has been closed during the reading.
    if (!self) {
        co_return;
    }
    auto choosing = choose(correctionCandidates(occurrences, now));
    const std::optional<QString> chosen = co_await std::move(choosing);
    // The guard is needed because entryId_ is read below. Choosing nothing is not an error, so
    // execute() goes on to reload as after a change.
    if (!self || !chosen) {
        co_return;
    }
    const Json note = entry.contains("note") ? entry["note"] : Json();
    // The entry's note goes along unchanged, or as null when it had none. `at` is the version from
    // before the chooser opened, not one read after the choice.
    auto saving = repository->updateEntry(entryId_, at, Json{{"note", note}, {"occurrenceId", json::toStd(*chosen)}});
    co_await std::move(saving);
}

// Needs no loaded entry, as the id is enough. Going through execute() keeps the page busy until
// the presenter's task ends and then reloads the entry.
QCoro::Task<> PracticeEntryDetailController::showRevisions(RevisionPresenter present) {
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    const QString id = entryId_;
    auto running = execute([repository, id, present] { return revisionSteps(repository, id, present); });
    co_await std::move(running);
}

QCoro::Task<> PracticeEntryDetailController::revisionSteps(std::shared_ptr<PracticeRepository> repository,
                                                           QString entryId, RevisionPresenter present) {
    // Works from its arguments alone: the calling lambda does not capture the controller, so
    // nothing here may depend on it.
    auto reading = repository->entryRevisions(entryId);
    std::vector<Json> revisions = co_await std::move(reading);
    auto showing = present(std::move(revisions));
    co_await std::move(showing);
}

QCoro::Task<> PracticeEntryDetailController::detach(QString kind, QString recordId) {
    if (!state().entry) {
        co_return;
    }
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    const qint64 at = version();
    // One request id per record and version while the page is open, so a retry after a lost answer is the same request.
    const QString requestId = detachRequests_.requestIdFor(entryId_, kind, recordId, at);
    // Both ids are encoded as path segments while `kind` is inserted as it stands, so it must
    // already be a valid path word. The path has the form
    // /practice/entries/<entry>/<kind>/<record>.
    const QString path = QStringLiteral("/practice/entries/") + apiPathSegment(entryId_) + u'/' + kind + u'/' +
                         apiPathSegment(recordId);
    auto running = execute([repository, path, requestId, at] { return detachSteps(repository, path, requestId, at); });
    co_await std::move(running);
}

QCoro::Task<> PracticeEntryDetailController::detachSteps(std::shared_ptr<PracticeRepository> repository, QString path,
                                                         QString requestId, qint64 at) {
    // Sends the version along with the request id, the same pair of values that detach() fixed
    // before the request began.
    auto sending = repository->durableRequest(QStringLiteral("DELETE"), path, requestId, std::nullopt, at);
    co_await std::move(sending);
}

QCoro::Task<std::optional<PracticeComposerOpening>> PracticeEntryDetailController::appendOpening() {
    if (!state().entry) {
        co_return std::nullopt;
    }
    const auto self = guardOf(this);
    // A copy, because the state may be replaced by a load while the plan is being fetched.
    const PracticeEntry entry = *state().entry;
    try {
        PracticeComposerOpening opening;
        opening.type = parsePracticeType(entry.text("type").value_or(QString()));
        opening.appendTo = entry.toJson();
        // An entry without a plan opens with none; the composer then takes the seed from the
        // entry, or else 1.
        if (const std::optional<QString> planId = entry.text("planId")) {
            const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
            auto reading = repository->plan(*planId);
            opening.plan = co_await std::move(reading);
        }
        // Another account may have signed in during the wait; the entry must not be opened for it.
        if (!self || !self->ownerSignedIn()) {
            co_return std::nullopt;
        }
        co_return opening;
    } catch (...) {
        // The caller gets nullopt for a failure as well as for a missing entry; the error in the
        // state tells them apart.
        if (self) {
            self->update([error = std::current_exception()](PracticeEntryDetailState& s) { s.error = error; });
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<PracticeComposerOpening>> PracticeEntryDetailController::localEditOpening() {
    const auto self = guardOf(this);
    const std::shared_ptr<OfflineRecordQueue> queue = container_.read(offlineRecordQueueProvider);
    if (!queue || !ownerSignedIn()) {
        co_return std::nullopt;
    }
    try {
        auto finding = queue->get(entryId_);
        const std::optional<OfflineOperation> operation = co_await std::move(finding);
        if (!self || !operation) {
            co_return std::nullopt;
        }
        // Once sending has been tried, the service may already hold the entry, so a local edit
        // could differ from what was received. The page shows a notice and no composer opens.
        if (operation->attemptedAtMs || operation->state == OfflineOperationState::frozen) {
            self->update([](PracticeEntryDetailState& s) { s.notice = PracticeEntryDetailState::Notice::alreadySent; });
            co_return std::nullopt;
        }
        PracticeComposerOpening opening;
        const Json payload = operation->payload();
        opening.type = parsePracticeType(detailText(payload, "type").value_or(QString()));
        // Plan and occurrence are left unset: practiceEntryContentOf takes their ids from the
        // queued payload, so the links survive the edit.
        opening.local = operation;
        co_return opening;
    } catch (...) {
        if (self) {
            self->update([error = std::current_exception()](PracticeEntryDetailState& s) { s.error = error; });
        }
    }
    co_return std::nullopt;
}

}  // namespace verdane
