#pragma once
// The rules of the practice home: which practice the home tab shows, the
// chosen day, what one build of the home derives from the practice reads
// (current, later and missed occurrences, conflict, pending entries, read
// error), the main card, the list toggles, the occurrence titles, the plan
// progress line and the fitting of the compact schedule strips.
#include "core/json/json.h"
#include "core/localization/app_localizations.h"
#include "features/practice/domain/practice_entry.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_type.h"

#include <QString>

#include <exception>
#include <map>
#include <optional>
#include <vector>

namespace verdane {

// The practice of the home tab: an active plan's type while practice is on,
// else the standard practice when its plugin is on, else the custom one; none
// with both plugins off. `plans` is none while the plans have no value.
std::optional<PracticeType> verdaneHomePracticeType(bool standardOn, bool customOn,
                                                    const std::vector<PracticePlan>* plans);

// The chosen day for a date picked as a UTC midnight: none when it is today's
// business date (the home follows today), else that day's 00:00 at UTC+8.
std::optional<qint64> practiceHomeSelectedDay(qint64 pickedUtcMidnight, qint64 now);

// One read behind the home: whether it is loading and its failure.
struct PracticeHomeRead {
    bool loading = false;
    std::exception_ptr error;
};

// What the home derives from the entries alone: the entries of the type,
// newest first, and the pending local ones that are not void, by occurrence
// id ("" for none).
struct PracticeHomeJournal {
    std::vector<PracticeEntry> entries;
    std::map<QString, PracticeEntry> pendingByOccurrence;
};
// Takes the entries by value: those of the type move into the journal.
PracticeHomeJournal derivePracticeHomeJournal(PracticeType type, std::vector<Json> entries);

struct PracticeHomeInputs {
    PracticeType type = PracticeType::standard;
    std::vector<PracticePlan> plans;  // all plans, any type
    std::optional<PracticeExecutionStatus> execution;
    std::vector<Json> entries;  // all entries
    // The journal an earlier derivation made from the same entries and type
    // (a build after a change of other reads): used instead of `entries`.
    std::optional<PracticeHomeJournal> journal;
    std::vector<PracticeOccurrence> schedule;  // the active plan's occurrences of the chosen day
    qint64 now = 0;
    // In the order the read error is looked for: all plans, schedule, entries,
    // remote plans, remote entries, remote execution, remote schedule.
    PracticeHomeRead plansRead, scheduleRead, entriesRead, remotePlansRead, remoteEntriesRead, remoteExecutionRead,
        remoteScheduleRead;
};

struct PracticeHomeState {
    std::vector<PracticePlan> plansOfType;  // newest first
    std::optional<PracticePlan> activePlan, shownPlan, otherActivePlan;
    bool conflict = false;
    std::vector<PracticeEntry> entries;  // of the type, newest first
    // Pending local entries that are not void, by occurrence id ("" for none).
    std::map<QString, PracticeEntry> pendingByOccurrence;
    int pendingOfShownPlan = 0;
    // The active plan's occurrences of the day not cancelled, completed or
    // waiting in a pending entry, by time: what the clock splits below.
    std::vector<PracticeOccurrence> open;
    std::vector<PracticeOccurrence> upcoming;  // open, not overdue, by time
    std::vector<PracticeOccurrence> missed;    // overdue, most recent first
    std::optional<PracticeOccurrence> current;
    std::vector<PracticeOccurrence> later;  // upcoming without the current one, furthest first
    bool canRecordCurrent = false;
    std::exception_ptr readError;
    bool loading = false;
    bool plansSettled = false;     // all plans neither loading nor failed
    bool scheduleSettled = false;  // the schedule neither loading nor failed
    bool anyCached = false;        // some plan or entry is there to show
};

// Takes the inputs by value: the entries of the type move into the state.
PracticeHomeState derivePracticeHome(PracticeHomeInputs inputs);

// Splits the state's open occurrences at `now` into upcoming and missed and
// chooses the current and later ones and whether the current one can be
// recorded; the part of derivePracticeHome that follows the clock alone.
void placePracticeHomeOccurrences(PracticeHomeState& state, qint64 now);

// What the built home shows that changes with the clock alone: the occurrences
// in each list, which of the upcoming ones can be recorded yet, whether the
// current one is overdue and can be recorded. A tick whose reads are unchanged
// builds the home again only when this changes.
struct PracticeHomeClockFace {
    QStringList upcoming, missed;
    std::vector<bool> upcomingOpen;
    bool currentOverdue = false;
    bool canRecordCurrent = false;
    bool operator==(const PracticeHomeClockFace&) const = default;
};
PracticeHomeClockFace practiceHomeClockFace(const PracticeHomeState& state, qint64 now);

// Open from 15 minutes before the scheduled time; always without one.
bool practiceOccurrenceOpen(const PracticeOccurrence& occurrence, qint64 now);
// More than one hour past the scheduled time; never without one.
bool practiceOccurrenceOverdue(const PracticeOccurrence& occurrence, qint64 now);

// What the home's main card is and says.
struct PracticeHomeMainCard {
    enum class Kind { conflict, noActivePlan, caughtUp, current, nothing };
    enum class Icon { information, completedTask, leaf, checkCircle };
    enum class Action { none, manage, create };
    Kind kind = Kind::nothing;
    Icon icon = Icon::leaf;
    QString title, message, actionLabel;
    Action action = Action::none;
};
PracticeHomeMainCard practiceHomeMainCard(const AppLocalizations& texts, const PracticeHomeState& state);

// "Collapse" while expanded, else "Show N more".
QString practiceHomeListToggleLabel(const AppLocalizations& texts, bool expanded, int hiddenCount);

// The seed's name, else the item name, else "练习条目".
QString practiceOccurrenceTitle(const AppLocalizations& texts, const PracticeOccurrence& occurrence);

// The short texts under a plan and its progress bar.
struct PracticePlanProgressTexts {
    struct Text {
        QString text;
        bool subdued = false;
    };
    std::vector<Text> texts;
    std::optional<double> fraction;  // done / total, none without active steps
    QString completedText;           // the bar's accessible text
};
PracticePlanProgressTexts practicePlanProgressTexts(const AppLocalizations& texts, const PracticePlan& plan,
                                                    int pendingCount);

// The first tile's time: the business clock time, with the month and day
// before it unless it falls on the business day of `now`; none without a time.
std::optional<QString> practiceStripShortTime(const AppLocalizations& texts, const PracticeOccurrence& occurrence,
                                              qint64 now);

// How many tiles of a schedule strip fit in `width`, given the measured header
// and more-button widths.
struct PracticeStripFitInputs {
    double width = 0;
    double headerWidth = 0;
    double moreWidth = 0;
    double scale = 1;
    int count = 0;        // occurrences of this strip
    int widestCount = 0;  // max(count, the alignment count)
};
struct PracticeStripFit {
    bool stacked = false;  // the header stands above the tiles
    double room = 0;
    int visible = 0;
    int hidden = 0;
    std::vector<double> tileWidths;  // of the visible tiles
};
PracticeStripFit fitPracticeScheduleStrip(const PracticeStripFitInputs& inputs);

}  // namespace verdane
