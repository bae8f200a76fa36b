#pragma once
// The practice home of one practice type: the plan's header and menu, the
// occurrence to record next, the later and missed ones (or, compact, the two
// schedule strips), read errors and empty states; or the weekly calendar's
// schedule when the calendar is in use. It watches the practice providers,
// rebuilds every 30 seconds so that occurrences open and turn missed on
// time, refreshes at the business day's change and on a return to the
// foreground, and refreshes the home whenever a page opened from it closes.
// The journal of recorded entries is the owner's to show (journalEntries).
#include "core/di/provider.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/practice/domain/practice_home_rules.h"
#include "features/practice/domain/practice_type.h"
#include "features/practice/presentation/widgets/practice_page_openers.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLayoutItem;
class QVBoxLayout;

namespace verdane {

class CalendarCompactScheduleList;

class ProviderContainer;
class RepeatingTimer;

class PracticeHomeSliver : public QWidget {
    Q_OBJECT
public:
    // `openers`: the pages it leads to.
    PracticeHomeSliver(ProviderContainer& container, PracticeType type, bool showJournal, bool compact,
                       PracticePageOpeners openers, QWidget* parent = nullptr);
    ~PracticeHomeSliver() override;

    PracticeType type() const { return type_; }
    bool compact() const { return compact_; }
    // The 30-second tick; `refresh` on a return to the foreground.
    void updateTime(bool refresh = false);
    // The date picker of a legacy plan's day row.
    QCoro::Task<> pickDay();
    // Applies a date picked as a UTC midnight.
    void applyPickedDay(qint64 pickedUtcMidnight);
    // Shows the page over the window, then refreshes the home once it closes.
    QCoro::Task<> open(AppDialogBuilder page);
    QCoro::Task<> record(PracticePlan plan, PracticeOccurrence occurrence);
    QCoro::Task<> manage();
    QCoro::Task<> freeEntry();

    std::optional<qint64> selectedDay() const { return selectedDay_; }
    qint64 day() const;
    const PracticeHomeState& shown() const { return shown_; }
    bool calendarShown() const { return calendarShown_; }
    bool expandPending() const { return expandPending_; }
    bool expandMissed() const { return expandMissed_; }
    // The entries the journal lists (none unless the journal is shown): the
    // journal of the home's last build, not a copy.
    const std::vector<PracticeEntry>& journalEntries() const;

Q_SIGNALS:
    void journalChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    qint64 now() const;
    void watch();
    void watchSchedule();
    void scheduleRender();
    void render();
    // A tick: with the reads unchanged since the last build, the kept
    // occurrences are placed at the new time and the home is built again only
    // when what it shows changed.
    void renderForClock();
    void clearSections();
    // The reads behind the home; the entries only `withEntries`.
    PracticeHomeInputs readInputs(bool withEntries);
    // Builds the sections of `state` whose content changed since they were built.
    void renderPlan(const PracticeHomeState& state);
    QWidget* buildMenu(const std::optional<PracticePlan>& shownPlan);
    QWidget* buildHeader(const PracticeHomeState& state);
    QWidget* buildCompactRow(const PracticeHomeState& state);
    QWidget* buildReadError(const PracticeHomeState& state);
    QWidget* buildDayRow();
    QWidget* buildList(const PracticeHomeState& state, bool missed);
    QWidget* buildMainCard(const PracticeHomeState& state);
    // Tapping a later or next occurrence: its learning before it opens, else the composer.
    void tapUpcoming(const PracticeOccurrence& occurrence);
    void refreshForced();
    // The journal is shown (or not) from this build on; `renewed`: this
    // build's journal comes from changed entries. Either change tells the owner.
    void showJournal(bool shown, bool renewed);

    ProviderContainer& container_;
    PracticePageOpeners openers_;
    PracticeType type_;
    bool showJournal_;
    bool compact_;
    bool expandPending_ = false;
    bool expandMissed_ = false;
    qint64 lastBusinessDay_ = 0;
    std::optional<qint64> selectedDay_;
    std::unique_ptr<RepeatingTimer> timer_;
    std::vector<std::shared_ptr<void>> subscriptions_;
    std::shared_ptr<void> scheduleSubscription_;
    QString scheduleKey_;
    bool renderQueued_ = false;
    bool readsChanged_ = true;  // a read, the language or a list toggle changed since the last build
    bool entriesChanged_ = true;  // the entries changed since the last derivation
    // Every section is built again by the next build, even one that shows the
    // same: the language, a list toggle, the day or the business day changed,
    // or the calendar's schedule stands in their place.
    bool rebuildSections_ = true;
    // The built sections in their order: what each shows and its place in `sections_`.
    struct BuiltSection;
    std::vector<BuiltSection> built_;
    PracticeHomeClockFace clockFace_;
    bool calendarShown_ = false;
    // The compact form's calendar schedule, while it stands in place of the sections.
    CalendarCompactScheduleList* calendarList_ = nullptr;
    PracticeHomeState shown_;
    bool journalShown_ = false;
    QVBoxLayout* sections_ = nullptr;
    int marginWidth_ = -1;
};

}  // namespace verdane
