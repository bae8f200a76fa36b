/*
 * Holds a working copy of the calendar and carries it through edit, check, preview, save and
 * leaving. Work that waits on the repository sets `busy`, and after each wait a guard tells
 * whether the controller still exists before its state is touched. Validation comes before both
 * preview and save, and its failure becomes a notice. The version and request id in the state
 * travel with the save: an edit renews the id, while a save whose outcome is open keeps it and
 * locks editing, so the retry is the same request. A conflict review takes the newest version and
 * then goes through the ordinary save.
 */
#include "features/practice/application/practice_calendar_editor_controller.h"

#include "core/platform/settled.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/application/practice_save_outcome.h"
#include "features/practice/domain/practice_schedule_rules.h"

#include <QUuid>

#include <algorithm>
#include <set>

namespace verdane {
namespace {

// Seven days in milliseconds, 7 × 86,400,000. It is elapsed time, so a clock change within the
// span moves the local hour at which it ends.
constexpr qint64 kPreviewSpanMs = 604'800'000;

QString newEditorRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Gives an empty string when the id is absent or not a string, so a malformed plan doesn't throw;
// the draft restore then looks for that empty id among the active plans.
QString editorPlanIdOf(const Json& plan) {
    const auto found = plan.find("planId");
    return found != plan.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

// Turns a stored number into the text of an input field. Missing and null both give an empty
// field, 30 gives "30", and anything else appears as its JSON text, so a string keeps its quotes.
QString editorWindowText(const Json& definition, const char* key) {
    const auto found = definition.find(key);
    if (found == definition.end() || found->is_null()) {
        return QString();
    }
    return found->is_number_integer() ? QString::number(found->get<qint64>()) : json::toQt(found->dump());
}

}  // namespace

// The body reads the members, not the parameters, because both parameters have been moved from by
// then. The starting weekday is that of the business date, in Qt's numbering from 1 for Monday to
// 7 for Sunday.
PracticeCalendarEditorController::PracticeCalendarEditorController(ProviderContainer& container,
                                                                   PracticeCalendar calendar, CalendarIdMaker makeId)
    : StateNotifier<PracticeCalendarEditorState>(PracticeCalendarEditorState{}), container_(container),
      calendar_(std::move(calendar)), makeId_(std::move(makeId)) {
    PracticeCalendarEditorState start;
    start.copy = initialCalendarWorkingCopy(calendar_, makeId_);
    start.version = calendar_.version();
    start.requestId = newEditorRequestId();
    start.weekday = PracticeScheduleRules::businessDate(now()).date().dayOfWeek();
    setState(std::move(start));
}

qint64 PracticeCalendarEditorController::now() const { return (*container_.read(practiceClockProvider))(); }

std::optional<QString> PracticeCalendarEditorController::validation() const {
    return validateCalendarDefinition(definition());
}

void PracticeCalendarEditorController::change(const std::function<void(CalendarWorkingCopy&)>& edit) {
    // While a save is open its content must not change, since the retry repeats the same request
    // id.
    if (state().locked()) {
        return;
    }
    update([&](PracticeCalendarEditorState& s) {
        edit(s.copy);
        s.dirty = true;
        s.previewSlots.reset();
        s.notice.reset();
        // Changed content is a different request, so it must not travel under the id of an earlier
        // one.
        s.requestId = newEditorRequestId();
    });
}

void PracticeCalendarEditorController::selectSection(int index) {
    update([index](PracticeCalendarEditorState& s) { s.sectionIndex = index; });
}

void PracticeCalendarEditorController::selectWeekday(int weekday) {
    update([weekday](PracticeCalendarEditorState& s) { s.weekday = weekday; });
}

// Puts a stored draft back into the working copy, or leaves everything as it is when there is no
// draft, the user has already begun, or the draft names a plan that is no longer active. Both
// reads finish before the single update, so no half-restored copy is ever shown.
QCoro::Task<> PracticeCalendarEditorController::restoreDraft() {
    const auto self = guardOf(this);
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    auto reading = repository->calendarDraft();
    const std::optional<Json> draft = co_await std::move(reading);
    if (!self || !draft || state().dirty || state().busy) {
        co_return;
    }
    const Json definition = draft->value("definition", Json::object());
    std::set<QString> active;
    for (const PracticePlan& plan : calendar_.activePlans()) {
        active.insert(plan.id());
    }
    const std::vector<Json> plans =
        definition.contains("plans") && definition["plans"].is_array() ? definition["plans"].get<std::vector<Json>>()
                                                                        : std::vector<Json>{};
    for (const Json& plan : plans) {
        // One unknown plan rejects the whole draft: with active plans A and B, a draft of A and C
        // is dropped entirely.
        if (!active.contains(editorPlanIdOf(plan))) {
            co_return;
        }
    }
    const CalendarWeek times = calendarTimeEntries(definition.contains("times") && definition["times"].is_array()
                                                       ? definition["times"].get<std::vector<Json>>()
                                                       : std::vector<Json>{});
    const QString requestId = json::toQt(draft->value("requestId", std::string()));
    auto listing = repository->pendingRequests();
    const std::vector<Json> pending = co_await std::move(listing);
    // Checked again because the user may have edited or started a save during the second read, and
    // the draft would overwrite that.
    if (!self || state().dirty || state().busy) {
        co_return;
    }
    // A request still listed as pending was sent without a known outcome. That decides below
    // between an open save and a mere draft.
    const bool recorded = std::any_of(pending.begin(), pending.end(), [&](const Json& record) {
        return json::toQt(record.value("requestId", std::string())) == requestId;
    });
    const qint64 draftVersion = draft->value("version", qint64(0));
    update([&](PracticeCalendarEditorState& s) {
        s.copy.plans = plans;
        s.copy.times = times;
        s.copy.earlyMinutes = editorWindowText(definition, "earlyMinutes");
        s.copy.lastWindowMinutes = editorWindowText(definition, "lastWindowMinutes");
        s.version = draftVersion;
        s.requestId = requestId;
        s.dirty = true;
        s.unconfirmed = recorded;
        // A pending request is retried as it stands, so a version difference counts only for the
        // others: a draft on version 4 against calendar version 5 is a conflict when it isn't
        // pending, and unconfirmed when it is.
        s.conflict = !recorded && calendar_.version() != draftVersion;
        s.notice = PracticeCalendarEditorNotice{.kind = PracticeCalendarEditorNotice::Kind::draftRestored};
    });
}

// Returns true when the definition is invalid, having already set the notice, so callers simply
// stop.
bool PracticeCalendarEditorController::failPrecondition() {
    if (const std::optional<QString> result = validation()) {
        update([&](PracticeCalendarEditorState& s) {
            s.notice = PracticeCalendarEditorNotice{.kind = PracticeCalendarEditorNotice::Kind::validation,
                                                    .validation = result};
        });
        return true;
    }
    return false;
}

QCoro::Task<> PracticeCalendarEditorController::preview() {
    // The state is tested before validation, so a preview refused for being busy or unconfirmed
    // leaves the current notice alone.
    if (state().busy || state().unconfirmed || failPrecondition()) {
        co_return;
    }
    const auto self = guardOf(this);
    update([](PracticeCalendarEditorState& s) {
        s.busy = true;
        s.notice.reset();
    });
    // Read once, so both ends of the range rest on the same instant.
    const qint64 start = now();
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    // The failure comes back as a value instead of an exception, so the update below is reached
    // either way and clears `busy`.
    auto previewing = settled(repository->previewCalendar(definition(), start, start + kPreviewSpanMs));
    Settled<std::vector<Json>> slots = co_await std::move(previewing);
    if (!self) {
        co_return;
    }
    update([&](PracticeCalendarEditorState& s) {
        s.busy = false;
        if (!slots.error) {
            s.previewSlots = std::move(*slots.value);
            // The section changes on success alone; after a failure the user stays where they
            // were, with the notice.
            s.sectionIndex = 2;
        } else if (practiceSaveFailure(slots.error).serviceRefusal) {
            s.notice =
                PracticeCalendarEditorNotice{.kind = PracticeCalendarEditorNotice::Kind::refusal, .error = slots.error};
        } else {
            s.notice = PracticeCalendarEditorNotice{.kind = PracticeCalendarEditorNotice::Kind::previewFailed,
                                                    .error = slots.error};
        }
    });
}

QCoro::Task<> PracticeCalendarEditorController::save() {
    // Unlike the preview, an unconfirmed state doesn't stop this: saving again is how an open
    // request is retried, with the same version, definition and id.
    if (state().busy || failPrecondition()) {
        co_return;
    }
    if (!calendar_.legacyActivePlanIds().isEmpty()) {
        update([](PracticeCalendarEditorState& s) {
            s.notice = PracticeCalendarEditorNotice{.kind = PracticeCalendarEditorNotice::Kind::legacyPlans};
        });
        co_return;
    }
    const auto self = guardOf(this);
    update([](PracticeCalendarEditorState& s) {
        s.busy = true;
        s.notice.reset();
    });
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    auto saving = settled(repository->saveCalendar(state().version, definition(), state().requestId));
    const Settled<void> saved = co_await std::move(saving);
    if (!self) {
        co_return;
    }
    if (!saved.error) {
        // The remote calendar is renewed before the state announces the save, so whoever reacts to
        // that finds the old value already invalidated.
        container_.invalidate(practiceRemoteCalendarProvider);
        update([](PracticeCalendarEditorState& s) {
            s.busy = false;
            // `dirty` stays set after a save; `leaving` is what lets mayLeave answer true.
            s.leaving = true;
            s.saved = true;
        });
        co_return;
    }
    const PracticeSaveFailure outcome = practiceSaveFailure(saved.error);
    update([&](PracticeCalendarEditorState& s) {
        s.busy = false;
        // An open outcome locks the copy through `locked()`. A later attempt with a definite
        // answer unlocks it again, as both flags are replaced each time.
        s.unconfirmed = outcome.outcomeOpen();
        s.conflict = outcome.conflict();
        s.notice = PracticeCalendarEditorNotice{.kind = outcome.serviceRefusal
                                                            ? PracticeCalendarEditorNotice::Kind::refusal
                                                            : PracticeCalendarEditorNotice::Kind::saveFailed,
                                                .error = saved.error};
    });
}

// The user's copy is kept and only the version it builds on is replaced, so confirming means
// saving these edits over the newest calendar.
QCoro::Task<> PracticeCalendarEditorController::reviewConflict(Question confirm) {
    const auto self = guardOf(this);
    auto asking = confirm();
    const bool yes = co_await std::move(asking);
    if (!self || !yes) {
        co_return;
    }
    update([](PracticeCalendarEditorState& s) { s.busy = true; });
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    std::optional<PracticeCalendar> latest;
    try {
        auto reading = repository->calendar();
        latest = co_await std::move(reading);
    } catch (...) {
        if (self) {
            update([](PracticeCalendarEditorState& s) {
                s.busy = false;
                s.notice = PracticeCalendarEditorNotice{.kind = PracticeCalendarEditorNotice::Kind::unreadable};
            });
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // Without a usable calendar there is no version to save on, so `conflict` stays set and the
    // review can be repeated.
    if (!latest || !latest->available()) {
        update([](PracticeCalendarEditorState& s) { s.busy = false; });
        co_return;
    }
    update([&](PracticeCalendarEditorState& s) {
        s.version = latest->version();
        // The same definition on another version is a new request, hence the new id.
        s.requestId = newEditorRequestId();
        s.conflict = false;
        // Must be cleared before save() is called, which returns at once while busy.
        s.busy = false;
    });
    auto saving = save();
    co_await std::move(saving);
}

bool PracticeCalendarEditorController::mayLeave() const {
    // `leaving` outranks the rest, so a confirmed exit passes even with unsaved edits.
    return (!state().dirty && !state().busy) || state().leaving;
}

QCoro::Task<bool> PracticeCalendarEditorController::back(Question confirm) {
    if (state().busy) {
        co_return false;
    }
    const auto self = guardOf(this);
    auto asking = confirm();
    const bool yes = co_await std::move(asking);
    if (!self || !yes) {
        co_return false;
    }
    // The draft of an unconfirmed save is kept, since its request may still have to be retried
    // after a restore. Otherwise the draft goes first, and if discarding throws, `leaving` is not
    // set and the caller gets the error.
    if (!state().unconfirmed) {
        const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
        auto discarding = repository->discardCalendarDraft(state().requestId);
        co_await std::move(discarding);
        if (!self) {
            co_return false;
        }
    }
    update([](PracticeCalendarEditorState& s) { s.leaving = true; });
    co_return true;
}

}  // namespace verdane
