#pragma once
// The weekly schedule editor's working copy of the calendar definition and
// what is done with it: every edit through `change` (dirty, no preview, no
// notice, a new request id), the restore of an unconfirmed earlier save, the
// preview of the next seven days, the save as a durable request with its
// outcome (locked and retried identically while open, conflict review after
// a 409), and leaving. Nothing reaches the service until the user saves.
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "features/practice/domain/calendar_editor_rules.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace verdane {

class ProviderContainer;

struct PracticeCalendarEditorNotice {
    enum class Kind {
        validation,     // `validation` holds the result key
        legacyPlans,    // old plans still run
        refusal,        // `error`: a refusal of the service (its text, else the refusal text)
        saveFailed,     // no answer of the service, or another error
        previewFailed,  // the preview failed without an answer
        draftRestored,
        unreadable,     // the latest calendar could not be read during a review
    };
    Kind kind = Kind::validation;
    std::optional<QString> validation;
    std::exception_ptr error;
};

struct PracticeCalendarEditorState {
    CalendarWorkingCopy copy;
    bool busy = false;
    bool dirty = false;
    bool leaving = false;
    bool unconfirmed = false;
    bool conflict = false;
    qint64 version = 0;
    QString requestId;
    std::optional<PracticeCalendarEditorNotice> notice;
    int sectionIndex = 0;
    int weekday = 1;
    std::optional<std::vector<Json>> previewSlots;
    // The save succeeded: the page closes.
    bool saved = false;

    bool locked() const { return busy || unconfirmed; }
};

class PracticeCalendarEditorController : public StateNotifier<PracticeCalendarEditorState> {
public:
    // Asks the user; true to go on.
    using Question = std::function<QCoro::Task<bool>()>;

    PracticeCalendarEditorController(ProviderContainer& container, PracticeCalendar calendar,
                                     CalendarIdMaker makeId = newCalendarEntryId);

    const PracticeCalendar& calendar() const { return calendar_; }
    Json definition() const { return calendarDefinition(state().copy); }
    std::optional<QString> validation() const;

    // Runs an edit of the working copy (ignored while locked).
    void change(const std::function<void(CalendarWorkingCopy&)>& edit);
    void selectSection(int index);
    void selectWeekday(int weekday);

    QCoro::Task<> restoreDraft();
    QCoro::Task<> preview();
    QCoro::Task<> save();
    // After a conflict: confirm, take the latest version, save again.
    QCoro::Task<> reviewConflict(Question confirm);
    // Whether the page may be left at once (no edit, nothing running).
    bool mayLeave() const;
    // Asks before leaving; true when the page closes.
    QCoro::Task<bool> back(Question confirm);

    const CalendarIdMaker& idMaker() const { return makeId_; }
    qint64 now() const;

private:
    bool failPrecondition();

    ProviderContainer& container_;
    PracticeCalendar calendar_;
    CalendarIdMaker makeId_;
};

}  // namespace verdane
