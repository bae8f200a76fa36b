/*
 * Shows the practice home as a column of sections and keeps it up to date. Provider changes queue
 * one render for the next turn of the event loop, while the timer and a return to the application
 * go through updateTime(). render() either shows the calendar or derives a plan state into shown_;
 * renderPlan() then compares section keys and rebuilds just those that differ. Entry and page
 * actions run as coroutines that check whether the sliver still exists before they refresh the
 * home.
 */
#include "features/practice/presentation/widgets/practice_home_sliver.h"

#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "core/widgets/menus/app_menu_item.h"
#include "core/widgets/menus/app_toolbar_menu.h"
#include "features/auth/application/auth_providers.h"
#include "features/practice/application/practice_home_journal_keep.h"
#include "features/practice/application/practice_home_timers.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_schedule_rules.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/widgets/calendar_compact_schedule_list.h"
#include "features/practice/presentation/widgets/calendar_schedule_list.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"
#include "features/practice/presentation/widgets/practice_home_cards.h"
#include "features/practice/presentation/widgets/practice_learning_button.h"
#include "features/practice/presentation/widgets/practice_page_parts.h"
#include "features/practice/presentation/widgets/practice_schedule_strip.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Between provider changes, a card that opens or becomes overdue is noticed up to about this much
// later.
constexpr std::chrono::seconds homeTick{30};

// Reduces a read to its loading flag and error, so that reads of different value types can be
// judged together.
template <typename T>
PracticeHomeRead homeReadOf(const AsyncValue<T>& value) {
    return {value.isLoading(), value.error()};
}

QWidget* homeSectionHeading(const QString& text, QWidget* toggle = nullptr) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 0);
    line->addWidget(practiceLabel(text, AppTextStyle::titleMedium), 1);
    if (toggle) {
        line->addWidget(toggle);
    }
    return row;
}

char32_t homeCardGlyph(PracticeHomeMainCard::Icon icon) {
    switch (icon) {
        case PracticeHomeMainCard::Icon::information:
            return practice_glyph::info;
        case PracticeHomeMainCard::Icon::completedTask:
            return practice_glyph::taskAlt;
        case PracticeHomeMainCard::Icon::checkCircle:
            return practice_glyph::checkCircle;
        case PracticeHomeMainCard::Icon::leaf:
            // The leaf shares the final return, which also gives a result for a value outside the
            // enumeration.
            break;
    }
    return practice_glyph::leaf;
}

// The whole JSON of the plan goes into the key, so a change in any of its fields rebuilds the
// sections that show it.
Json homePlanKey(const std::optional<PracticePlan>& plan) { return plan ? plan->json() : Json(); }

// The occurrences as their cards show them at `now`.
Json homeOccurrencesKey(const std::vector<PracticeOccurrence>& occurrences, qint64 now) {
    Json key = Json::array();
    for (const PracticeOccurrence& occurrence : occurrences) {
        // These two flags depend on the clock and not on the data. Without them in the key, a card
        // would be kept as closed after its opening time had come.
        key.push_back(Json{{"occurrence", occurrence.json()},
                           {"open", practiceOccurrenceOpen(occurrence, now)},
                           {"overdue", practiceOccurrenceOverdue(occurrence, now)}});
    }
    return key;
}

}  // namespace

// Remembers what stands in the layout. The item belongs to the layout and is used to find the
// position when the section goes. The widget is held separately because deleting a layout item
// does not delete its widget.
struct PracticeHomeSliver::BuiltSection {
    Json key;
    QLayoutItem* item = nullptr;
    QWidget* widget = nullptr;  // none for the loading gap
};

PracticeHomeSliver::PracticeHomeSliver(ProviderContainer& container, PracticeType type, bool showJournal, bool compact,
                                       PracticePageOpeners openers, QWidget* parent)
    : QWidget(parent),
      container_(container),
      openers_(std::move(openers)),
      type_(type),
      showJournal_(showJournal),
      compact_(compact) {
    setObjectName(compact_ ? QStringLiteral("practice-home-compact") : QStringLiteral("practice-home-sliver"));
    sections_ = new QVBoxLayout(this);
    sections_->setContentsMargins(16, 8, 16, 8);
    sections_->setSpacing(10);
    // Set before the timer starts, so that the first tick is not taken for a change of day.
    lastBusinessDay_ = PracticeScheduleRules::dayStart(now());
    // The callback holds a QPointer and not `this`, so a tick that arrives after the sliver is
    // gone does nothing.
    timer_ = std::make_unique<RepeatingTimer>(container_.read(practiceHomeTimersProvider), homeTick,
                                              [self = QPointer<PracticeHomeSliver>(this)] {
                                                  if (self) {
                                                      self->updateTime(false);
                                                  }
                                              });
    timer_->start();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Coming back to the foreground asks for fresh data too, since time may have passed
        // without ticks; a plain tick passes false.
        if (state == Qt::ApplicationActive) {
            updateTime(true);
        }
    });
    watch();
    // The first build waits until the sliver is placed, so that its texts take its window's language.
    scheduleRender();
}

PracticeHomeSliver::~PracticeHomeSliver() { timer_->stop(); }

qint64 PracticeHomeSliver::now() const { return (*container_.read(practiceClockProvider))(); }

// Until the user picks a day this follows the clock and moves on at midnight UTC+8. A picked day
// takes precedence over the clock.
qint64 PracticeHomeSliver::day() const { return selectedDay_.value_or(PracticeScheduleRules::dayStart(now())); }

void PracticeHomeSliver::watch() {
    const auto queue = [self = QPointer<PracticeHomeSliver>(this)] {
        if (self) {
            self->scheduleRender();
        }
    };
    // The subscriptions are stored in the sliver, which keeps the listeners registered after
    // watch() returns.
    const auto keep = [this](ProviderSubscription subscription) {
        subscriptions_.push_back(std::make_shared<ProviderSubscription>(std::move(subscription)));
    };
    keep(container_.listen(practicePlansProvider, queue));
    // Entries have a listener of their own: it marks the journal as out of date, whereas the other
    // sources leave the derived journal usable for the next render.
    keep(container_.listen(practiceEntriesProvider, [self = QPointer<PracticeHomeSliver>(this)] {
        if (self) {
            self->entriesChanged_ = true;
            self->scheduleRender();
        }
    }));
    keep(container_.listen(practiceExecutionStatusProvider, queue));
    keep(container_.listen(practiceCalendarProvider, queue));
    keep(container_.listen(practiceRemotePlansProvider, queue));
    keep(container_.listen(practiceRemoteEntriesProvider, queue));
    keep(container_.listen(practiceRemoteExecutionProvider, queue));
}

void PracticeHomeSliver::scheduleRender() {
    // Set even when a render is already queued: a clock tick that comes first then sees that its
    // state is stale and renders in full.
    readsChanged_ = true;
    if (renderQueued_) {
        return;
    }
    // Collapses bursts: if plans, entries and calendar all change before the event loop runs
    // again, there is one render, not three.
    renderQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before render(), so that a change reported during the render queues another
            // one instead of being lost. With `this` as context, the queued call is dropped if the
            // sliver is destroyed first.
            renderQueued_ = false;
            render();
        },
        Qt::QueuedConnection);
}

// Brings the display up to the present time first, then decides what to fetch. `refresh` is true
// on a return to the application and false on a tick.
void PracticeHomeSliver::updateTime(bool refresh) {
    const qint64 today = PracticeScheduleRules::dayStart(now());
    const bool dayChanged = today != lastBusinessDay_;
    lastBusinessDay_ = today;
    if (dayChanged) {
        // Occurrence keys do not hold today's date, so a card whose text depends on it could be
        // kept by mistake. A new day therefore discards all sections.
        rebuildSections_ = true;
        render();
    } else {
        renderForClock();
    }
    if (refresh || dayChanged) {
        // A new day passes false, as refreshForced() does; a return within the same day passes
        // true. The task is not awaited: a QCoro task starts at once and runs on after its handle
        // is gone.
        auto refreshing = refreshPracticeHome(container_, !dayChanged);
        Q_UNUSED(refreshing);
        return;
    }
    // Reached on a plain tick within the same day. The calendar must be loaded and present,
    // otherwise there are no slots to check.
    const auto calendar = container_.read(practiceCalendarProvider)->state();
    if (!calendar.hasValue() || !calendar.value()) {
        return;
    }
    const qint64 at = now();
    for (const CalendarSlot& slot : calendar.value()->slots()) {
        // A slot still marked open after its closing time means the loaded calendar is out of
        // date. One such slot is enough to have it read again, and this repeats on later ticks for
        // as long as the slot stays that way.
        if (slot.assigned() && slot.status() == QLatin1String("OPEN") && at >= slot.closesAt()) {
            container_.invalidate(practiceRemoteCalendarProvider);
            return;
        }
    }
}

// Collects the current values and read states for the derivation. It also has a side effect: it
// moves the schedule subscription to the active plan and day. With `withEntries` false the entries
// stay empty, because the caller then supplies a finished journal.
PracticeHomeInputs PracticeHomeSliver::readInputs(bool withEntries) {
    PracticeHomeInputs inputs;
    inputs.type = type_;
    inputs.now = now();
    // The sources are held while their states are read in place: the entries are copied once.
    const auto plansSource = container_.read(practicePlansProvider);
    const auto& plans = plansSource->state();
    if (const auto* list = plans.valueOrNull()) {
        inputs.plans = *list;
    }
    inputs.plansRead = homeReadOf(plans);
    const auto executionSource = container_.read(practiceExecutionStatusProvider);
    const auto& execution = executionSource->state();
    if (const auto* status = execution.valueOrNull()) {
        inputs.execution = *status;
    }
    const auto entriesSource = container_.read(practiceEntriesProvider);
    const auto& entries = entriesSource->state();
    if (const auto* list = entries.valueOrNull(); list && withEntries) {
        inputs.entries = *list;
    }
    // Filled even when the entries themselves are left out, so loading and errors are still
    // reported.
    inputs.entriesRead = homeReadOf(entries);
    inputs.remotePlansRead = homeReadOf(container_.read(practiceRemotePlansProvider)->state());
    inputs.remoteEntriesRead = homeReadOf(container_.read(practiceRemoteEntriesProvider)->state());
    inputs.remoteExecutionRead = homeReadOf(container_.read(practiceRemoteExecutionProvider)->state());

    // The active plan of this type decides which schedule is read.
    std::optional<PracticePlan> active;
    // Sorted in a copy, which leaves the order of inputs.plans as it was read.
    std::vector<PracticePlan> ofType;
    for (const PracticePlan& plan : inputs.plans) {
        if (plan.type() == type_) {
            ofType.push_back(plan);
        }
    }
    // Newest first; plans created at the same time keep their order, and a missing date counts as
    // 0. Creation times 100, 300 and none end up as 300, 100, none, and the first active plan
    // among them is taken.
    std::stable_sort(ofType.begin(), ofType.end(), [](const auto& a, const auto& b) {
        return practice_json::optionalInteger(a.json(), "createdAt").value_or(0) >
               practice_json::optionalInteger(b.json(), "createdAt").value_or(0);
    });
    for (const PracticePlan& plan : ofType) {
        if (plan.active()) {
            active = plan;
            break;
        }
    }
    QString key;
    if (active) {
        const PracticeScheduleKey scheduleKey{*active, day()};
        // The text stands for plan and day together, so a change of either gives a new key.
        key = familyKeyText(scheduleKey);
        const auto schedule = container_.read(practiceHomeScheduleProvider(scheduleKey))->state();
        if (const auto* list = schedule.valueOrNull()) {
            inputs.schedule = *list;
        }
        inputs.scheduleRead = homeReadOf(schedule);
        // A legacy continuous plan has a remote schedule as well; for other plans that part of the
        // inputs keeps its default.
        if (active->isLegacyContinuous()) {
            inputs.remoteScheduleRead = homeReadOf(container_.read(practiceRemoteScheduleProvider(scheduleKey))->state());
        }
        // Subscribes again only when plan or day changed; otherwise each render would replace
        // listeners that are still right.
        if (key != scheduleKey_) {
            const auto queue = [self = QPointer<PracticeHomeSliver>(this)] {
                if (self) {
                    self->scheduleRender();
                }
            };
            auto both = std::make_shared<std::vector<ProviderSubscription>>();
            both->push_back(container_.listen(practiceHomeScheduleProvider(scheduleKey), queue));
            if (active->isLegacyContinuous()) {
                both->push_back(container_.listen(practiceRemoteScheduleProvider(scheduleKey), queue));
            }
            // The new listeners are already in place when this assignment releases the old pair.
            scheduleSubscription_ = both;
        }
    } else {
        scheduleSubscription_.reset();
    }
    // Empty without an active plan. The same plan coming back then differs from the stored key and
    // is subscribed to again.
    scheduleKey_ = key;
    return inputs;
}

// Empties the column, for the calendar and the plan sections alike. takeAt() passes the item to
// the caller, who has to delete it.
void PracticeHomeSliver::clearSections() {
    while (QLayoutItem* item = sections_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once, because deletion waits for the event loop and the widget would stay
            // visible at its old place until then. Waiting matters since the call may come from a
            // signal of a widget inside the section.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Its entries point to the items and widgets just removed, and calendarList_ may do so too, so
    // both are reset together with the layout.
    built_.clear();
    calendarList_ = nullptr;
}

// The cheap path for a tick. It works on the state already derived and touches no widget unless
// the clock changed what is shown. A pending data change or a visible calendar needs the full
// render instead.
void PracticeHomeSliver::renderForClock() {
    if (readsChanged_ || calendarShown_) {
        render();
        return;
    }
    const qint64 at = now();
    // Sorts the stored occurrences anew for the present time; this has to come before the face is
    // computed, since the face is taken from the result.
    placePracticeHomeOccurrences(shown_, at);
    PracticeHomeClockFace face = practiceHomeClockFace(shown_, at);
    if (face == clockFace_) {
        return;
    }
    clockFace_ = std::move(face);
    renderPlan(shown_);
}

// Rebuilds the display from the providers. The calendar takes precedence; without one to show, the
// plan state is derived again and its sections are brought in line.
void PracticeHomeSliver::render() {
    readsChanged_ = false;
    const auto calendar = container_.read(practiceCalendarProvider)->state();
    // Two levels of absence: a null pointer means that no value has been loaded, an empty optional
    // that it was loaded and there is no calendar. The pointer refers to the local `calendar`,
    // which must outlive its uses below.
    const std::optional<PracticeCalendar>* shownCalendar = calendar.valueOrNull();
    calendarShown_ = false;
    if (shownCalendar && *shownCalendar) {
        const PracticeCalendar& value = **shownCalendar;
        bool assignedOpen = false;
        for (const CalendarSlot& slot : value.slots()) {
            assignedOpen = assignedOpen || (slot.assigned() && !slot.completed());
        }
        // A disabled calendar without a definition still shows while it has an assigned slot that
        // is not completed, so that this work does not vanish from the home.
        calendarShown_ = value.enabled() || value.definition().has_value() || assignedOpen;
    }
    if (calendarShown_) {
        if (!compact_) {
            // The wide list is built anew on each render; the compact one below is reused and just
            // given the new calendar.
            clearSections();
            // There may be no list to add, in which case the column stays empty.
            if (QWidget* list = practiceCalendarScheduleList(container_, **shownCalendar, openers_)) {
                list->setObjectName(QStringLiteral("calendar-home-content"));
                sections_->addWidget(list);
            }
        } else {
            // Kept across builds: it remembers how many missed pages the user asked to see.
            if (!calendarList_) {
                clearSections();
                calendarList_ = new CalendarCompactScheduleList(container_, openers_);
                sections_->addWidget(calendarList_);
            }
            calendarList_->setCalendar(**shownCalendar);
        }
        // The calendar widgets are not recorded in built_, so the next render of a plan has to
        // clear the whole column before it compares sections.
        rebuildSections_ = true;
        showJournal(false, false);
        return;
    }
    // Unchanged entries since the last derivation: their journal is taken over, not copied and sorted again.
    // A first build takes the journal another home of this type derived from the same settled entries.
    const auto entriesSource = container_.read(practiceEntriesProvider);
    // Null while the entries have not settled; a journal derived from such entries is not handed
    // to the keep further down.
    const std::shared_ptr<const void> settledEntries =
        entriesSource->settled() ? std::shared_ptr<const void>(entriesSource) : nullptr;
    const auto journals = container_.read(practiceHomeJournalKeepProvider);
    const bool journalRenewed = entriesChanged_;
    // With unchanged entries, the journal is moved out of shown_. From here until shown_ is
    // assigned again it lacks its entries, so nothing in between may read it or return early.
    std::optional<PracticeHomeJournal> journal =
        journalRenewed ? journals->kept(type_, settledEntries)
                       : PracticeHomeJournal{std::move(shown_.entries), std::move(shown_.pendingByOccurrence)};
    // True when no journal could be taken over; then the entries have to be copied in and derived.
    const bool entriesDerived = !journal;
    PracticeHomeInputs inputs = readInputs(entriesDerived);
    inputs.journal = std::move(journal);
    entriesChanged_ = false;
    // Read before `inputs` is moved away, so that the clock face below is computed for the same
    // moment as the state.
    const qint64 at = inputs.now;
    PracticeHomeState derived = derivePracticeHome(std::move(inputs));
    shown_ = std::move(derived);
    if (entriesDerived && settledEntries) {
        // Stores a copy, so that another home of this type can skip the derivation for the same
        // entries.
        journals->keep(type_, settledEntries, PracticeHomeJournal{shown_.entries, shown_.pendingByOccurrence});
    }
    // The reference for later ticks: renderForClock() leaves the widgets alone as long as the face
    // equals this one.
    clockFace_ = practiceHomeClockFace(shown_, at);
    // Cleared after the derivation and before renderPlan(), which then finds nothing to keep and
    // builds all sections.
    if (rebuildSections_) {
        clearSections();
        rebuildSections_ = false;
    }
    renderPlan(shown_);
    // A renewed journal is announced even if it was already visible, since its contents may
    // differ.
    showJournal(showJournal_ && !compact_, journalRenewed);
}

// The reference points into shown_, whose entries are moved and replaced by render(); callers
// should read it again after journalChanged(). The static empty list gives a valid target while
// the journal is hidden.
const std::vector<PracticeEntry>& PracticeHomeSliver::journalEntries() const {
    static const std::vector<PracticeEntry> noJournal;
    return journalShown_ ? shown_.entries : noJournal;
}

void PracticeHomeSliver::showJournal(bool shown, bool renewed) {
    // Signals a change of visibility, or new contents while visible. A hidden journal that stays
    // hidden is silent, whatever happened to the entries.
    if (shown == journalShown_ && !(shown && renewed)) {
        return;
    }
    journalShown_ = shown;
    Q_EMIT journalChanged();
}

void PracticeHomeSliver::renderPlan(const PracticeHomeState& state) {
    // The sections in their order, each with what it shows: a section whose
    // key is the one built last is kept, the others are built again.
    struct Wanted {
        Json key;
        std::function<QWidget*()> build;  // none: the loading gap
    };
    // The build functions hold `state` by reference. That works because they run before this
    // method returns and are not stored in built_.
    std::vector<Wanted> wanted;
    const qint64 at = now();
    const AppLocalizations texts = AppLocalizations::of(this);
    if (!compact_) {
        wanted.push_back({Json{{"section", "header"},
                               {"plan", homePlanKey(state.shownPlan)},
                               {"pending", state.pendingOfShownPlan}},
                          [this, &state] { return buildHeader(state); }});
    } else {
        // The compact row replaces the header and carries the missed and upcoming strips itself,
        // so the separate lists further down are limited to the wide form.
        wanted.push_back({Json{{"section", "compact"},
                               {"missed", homeOccurrencesKey(state.missed, at)},
                               {"upcoming", homeOccurrencesKey(state.upcoming, at)},
                               {"conflict", state.conflict},
                               {"active", homePlanKey(state.activePlan)},
                               {"plan", homePlanKey(state.shownPlan)}},
                          [this, &state] { return buildCompactRow(state); }});
    }
    if (state.loading) {
        wanted.push_back({Json{{"section", "loading"}}, nullptr});
    }
    if (state.readError) {
        // With cached data the section shows a fixed note, so the error text stays out of the key
        // and a different error does not rebuild it.
        wanted.push_back(
            {Json{{"section", "error"},
                  {"cached", state.anyCached},
                  {"text", state.anyCached ? std::string() : featureError(texts, state.readError).toStdString()}},
             [this, &state] { return buildReadError(state); }});
    }
    // Choosing a day is offered for legacy continuous plans alone.
    if (state.activePlan && state.activePlan->isLegacyContinuous()) {
        wanted.push_back({Json{{"section", "day"}, {"day", day()}}, [this] { return buildDayRow(); }});
    }
    // A conflict hides this list and the missed one.
    if (!compact_ && !state.later.empty() && !state.conflict) {
        wanted.push_back({Json{{"section", "later"},
                               {"occurrences", homeOccurrencesKey(state.later, at)},
                               {"expanded", expandPending_},
                               {"plan", homePlanKey(state.activePlan)}},
                          [this, &state] { return buildList(state, false); }});
    }
    const PracticeHomeMainCard card = practiceHomeMainCard(texts, state);
    if (card.kind != PracticeHomeMainCard::Kind::nothing) {
        // The key also holds what the tap handler captured: the occurrence, the plan and whether
        // it can be recorded. A kept card keeps its old handler, so leaving one of these out would
        // let a tap act on outdated data.
        wanted.push_back(
            {Json{{"section", "main"},
                  {"kind", int(card.kind)},
                  {"icon", int(card.icon)},
                  {"title", card.title.toStdString()},
                  {"message", card.message.toStdString()},
                  {"actionLabel", card.actionLabel.toStdString()},
                  {"action", int(card.action)},
                  {"current", state.current ? homeOccurrencesKey({*state.current}, at) : Json()},
                  {"canRecord", state.canRecordCurrent},
                  {"plan", homePlanKey(state.activePlan)}},
             [this, &state] { return buildMainCard(state); }});
    }
    if (!compact_ && !state.missed.empty() && !state.conflict) {
        wanted.push_back({Json{{"section", "missed"},
                               {"occurrences", homeOccurrencesKey(state.missed, at)},
                               {"expanded", expandMissed_},
                               {"plan", homePlanKey(state.activePlan)}},
                          [this, &state] { return buildList(state, true); }});
    }
    if (showJournal_ && !compact_ && !state.entries.empty()) {
        // This section is just the heading. The key does not depend on the entries, which are read
        // through journalEntries() by whoever shows them.
        wanted.push_back({Json{{"section", "journal"}}, [this] {
                              auto* heading = homeSectionHeading(appInlineText(this, "已填写", "已填寫", "Recorded"));
                              heading->setObjectName(QStringLiteral("practice-home-journal"));
                              return static_cast<QWidget*>(heading);
                          }});
    }

    // Sections keep their order, so the kept ones stand where they belong once the others are gone.
    std::vector<BuiltSection> kept;
    for (BuiltSection& section : built_) {
        // Section names differ within one list, so a key matches at most one wanted section.
        const bool same = std::any_of(wanted.begin(), wanted.end(), [&](const Wanted& w) { return w.key == section.key; });
        if (same) {
            kept.push_back(std::move(section));
            continue;
        }
        // Removes the item from the layout before deleting it. The widget follows by
        // deleteLater(), as in clearSections(); the loading gap has none.
        delete sections_->takeAt(sections_->indexOf(section.item));
        if (QWidget* widget = section.widget) {
            widget->hide();
            widget->deleteLater();
        }
    }
    built_.clear();
    // Merges both lists in step. If header, loading and main were built and header, error and an
    // unchanged main are wanted, loading is already gone: header stays at 0, error is inserted at
    // 1 and main moves to 2. At each pass the layout is right for all positions before `position`.
    auto next = kept.begin();
    for (int position = 0; position < int(wanted.size()); ++position) {
        Wanted& w = wanted[size_t(position)];
        if (next != kept.end() && next->key == w.key) {
            built_.push_back(std::move(*next));
            ++next;
            continue;
        }
        QWidget* widget = nullptr;
        if (w.build) {
            // A build function has to return a widget. buildMainCard() can return null, but only
            // for the kind that was not added to the list.
            widget = w.build();
            sections_->insertWidget(position, widget);
        } else {
            sections_->insertSpacing(position, 12);
        }
        // The item was just inserted at `position`, so itemAt() finds exactly that one.
        built_.push_back({std::move(w.key), sections_->itemAt(position), widget});
    }
}

QWidget* PracticeHomeSliver::buildHeader(const PracticeHomeState& state) {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("practice-home-header"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->addWidget(practiceSecondaryLabel(appFeatureText(this, QStringLiteral("ziz"))));
    const std::optional<QString> name =
        state.shownPlan ? practice_json::optionalText(state.shownPlan->json(), "name") : std::nullopt;
    // A plan without a name, or with an empty one, gets the same line as having no plan.
    auto* title = practiceLabel(name && !name->isEmpty()
                                    ? *name
                                    : appInlineText(this, "留意每一次成长", "留意每一次成長", "A little growth, every day"),
                                AppTextStyle::titleLarge, QStringLiteral("practice-home-plan-name"));
    // Limits a long plan name to two lines plus 6 pixels, so that it cannot push the header apart.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 6);
    names->addWidget(title);
    top->addLayout(names, 1);
    top->addWidget(buildMenu(state.shownPlan), 0, Qt::AlignTop);
    column->addLayout(top);
    if (state.shownPlan) {
        column->addWidget(new PracticePlanProgress(*state.shownPlan, state.pendingOfShownPlan, this));
    }
    return header;
}

QWidget* PracticeHomeSliver::buildCompactRow(const PracticeHomeState& state) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("practice-compact-schedule"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* strips = new QVBoxLayout;
    strips->setSpacing(6);
    // Both strips reserve room for the longer of the two: 4 upcoming and 1 missed give max(3, 1) =
    // 3. The sizes are converted to int first, so no upcoming gives -1 and not a huge unsigned
    // number.
    const int reserved = std::max(int(state.upcoming.size()) - 1, int(state.missed.size()));
    const qint64 at = now();
    if (!state.missed.empty() && !state.conflict) {
        // Reverses the missed list, so the strip runs in the opposite order to the wide list.
        std::vector<PracticeOccurrence> oldestFirst(state.missed.rbegin(), state.missed.rend());
        // Relies on missed occurrences existing only together with an active plan. The copy lets
        // the handler below record against the plan it was built for.
        const PracticePlan plan = *state.activePlan;
        auto* strip = new PracticeScheduleStrip(
            {.label = appInlineText(this, "待补记", "待補記", "Missed"),
             .occurrences = std::move(oldestFirst),
             .now = at,
             .open = [self = QPointer<PracticeHomeSliver>(this), plan](const PracticeOccurrence& occurrence) {
                 if (self) {
                     auto recording = self->record(plan, occurrence);
                     Q_UNUSED(recording);
                 }
             },
             .missed = true,
             .alignmentCount = reserved},
            this);
        strip->setObjectName(QStringLiteral("practice-compact-makeup"));
        strips->addWidget(strip);
    }
    // The first upcoming occurrence is left out of the strip, so at least two are needed for it to
    // show anything.
    if (state.upcoming.size() > 1 && !state.conflict) {
        std::vector<PracticeOccurrence> next(state.upcoming.begin() + 1, state.upcoming.end());
        auto* strip = new PracticeScheduleStrip(
            {.label = appInlineText(this, "接下来", "接下來", "Next"),
             .occurrences = std::move(next),
             .now = at,
             .open = [self = QPointer<PracticeHomeSliver>(this)](const PracticeOccurrence& occurrence) {
                 if (self) {
                     self->tapUpcoming(occurrence);
                 }
             },
             .missed = false,
             .alignmentCount = reserved},
            this);
        strips->addWidget(strip);
    }
    line->addLayout(strips, 1);
    line->addWidget(buildMenu(state.shownPlan), 0, Qt::AlignTop);
    return row;
}

QWidget* PracticeHomeSliver::buildMenu(const std::optional<PracticePlan>& shownPlan) {
    QList<QWidget*> entries;
    // Created before the menu because the entries need it in their handlers; it gets the menu as
    // parent at the end.
    auto* controller = new AppMenuController;
    const auto entry = [this, &entries, controller](char32_t glyph, const QString& text, const QString& key,
                                                    std::function<void()> action) {
        // The panel keeps its width: a long entry ("Free entry (does not complete an occurrence)") wraps.
        auto* item = new AppMenuItemButton(
            {.value = key, .view = appMenuItemRow(text, VerdaneIcon{glyph}, AppMenuItemRow::TextFit::wrap)});
        item->setObjectName(key);
        connect(item, &QAbstractButton::clicked, this, [controller, action = std::move(action)] {
            // Closes the menu first, so that it is not left open behind the page the action brings
            // up.
            controller->close();
            action();
        });
        entries.push_back(item);
    };
    const QPointer<PracticeHomeSliver> self(this);
    entry(practice_glyph::tune, appInlineText(this, "计划与设置", "計畫與設定", "Plans & settings"),
          QStringLiteral("practice-menu-manage"), [self] {
              if (self) {
                  auto managing = self->manage();
                  Q_UNUSED(managing);
              }
          });
    // Round progress makes sense for a seed cycle only. The plan is copied into the handler, which
    // may run long after this state has been replaced.
    if (shownPlan && shownPlan->isSeedCycle()) {
        const PracticePlan plan = *shownPlan;
        entry(practice_glyph::route, appInlineText(this, "本轮进度", "本輪進度", "Round progress"),
              QStringLiteral("practice-menu-round"), [self, plan] {
                  // The page builder is checked when tapped; without one the entry does nothing.
                  if (self && self->openers_.seedCyclePlanPage) {
                      auto opening =
                          self->open([build = self->openers_.seedCyclePlanPage, plan] { return build(plan); });
                      Q_UNUSED(opening);
                  }
              });
    }
    const PracticeType type = type_;
    entry(practice_glyph::insights, appFeatureText(this, QStringLiteral("我的练习时光")),
          QStringLiteral("practice-menu-achievements"), [self, type] {
              if (self && self->openers_.achievementsPage) {
                  auto opening = self->open([build = self->openers_.achievementsPage, type] { return build(type); });
                  Q_UNUSED(opening);
              }
          });
    entry(practice_glyph::notifications, appFeatureText(this, QStringLiteral("提醒设置")),
          QStringLiteral("practice-menu-reminders"), [self] {
              if (self) {
                  auto opening = self->open(self->openers_.reminderSettingsPage);
                  Q_UNUSED(opening);
              }
          });
    // Free entries are offered for the standard type alone.
    if (type_ == PracticeType::standard) {
        entry(practice_glyph::editNote, appFeatureText(this, QStringLiteral("自由记录（不完成计划安排）")),
              QStringLiteral("practice-menu-free-entry"), [self] {
                  if (self) {
                      auto writing = self->freeEntry();
                      Q_UNUSED(writing);
                  }
              });
    }
    const QString label = appInlineText(this, "计划", "計劃", "Plan");
    const QIcon tune(practiceGlyphPixmap(practice_glyph::tune, AppTheme::of(this)->scheme.primary, 18));
    auto* menu = new AppToolbarMenu(
        entries,
        [label, tune](AppToolbarMenu*, AppMenuController* controller) {
            auto* button = new QPushButton(tune, label);
            button->setObjectName(QStringLiteral("practice-home-menu"));
            button->setProperty("buttonRole", QStringLiteral("outlined"));
            button->setMinimumHeight(48);
            // With the controller as context the connection ends when the controller is destroyed.
            QObject::connect(button, &QPushButton::clicked, controller,
                             [controller] { controller->setOpen(!controller->isOpen()); });
            return static_cast<QWidget*>(button);
        },
        {.controller = controller, .alignment = Qt::AlignBottom | Qt::AlignRight, .width = 260});
    // Ties the controller's lifetime to the menu, so rebuilding the section frees both.
    controller->setParent(menu);
    return menu;
}

QWidget* PracticeHomeSliver::buildReadError(const PracticeHomeState& state) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("practice-home-read-error"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations texts = AppLocalizations::of(this);
    // While cached data is on screen a failed read is reported as a neutral note; the error itself
    // appears when there is nothing cached. Either way the refresh button follows.
    if (state.anyCached) {
        column->addWidget(practiceColouredLabel(
            this, appInlineText(this, "当前显示本机缓存", "目前顯示本機快取", "Showing locally cached data"), false));
    } else {
        column->addWidget(practiceColouredLabel(this, featureError(texts, state.readError), true));
    }
    auto* refresh = practiceTextButton(appFeatureText(this, QStringLiteral("刷新")), QStringLiteral("practice-home-refresh"));
    refresh->setIcon(QIcon(practiceGlyphPixmap(practice_glyph::refresh, AppTheme::of(this)->scheme.primary, 18)));
    connect(refresh, &QPushButton::clicked, this, [this] { refreshForced(); });
    column->addWidget(refresh, 0, Qt::AlignLeft);
    return box;
}

QWidget* PracticeHomeSliver::buildDayRow() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("practice-home-day-row"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(practiceLabel(practiceTime(AppLocalizations::of(this), day(), true), AppTextStyle::titleSmall), 1);
    line->addWidget(practiceIconButton(this, practice_glyph::calendar, appInlineText(this, "选择日期", "選擇日期", "Choose a day"),
                                       [self = QPointer<PracticeHomeSliver>(this)] {
                                           if (self) {
                                               auto picking = self->pickDay();
                                               Q_UNUSED(picking);
                                           }
                                       },
                                       QStringLiteral("practice-home-pick-day")));
    return row;
}

// Builds both wide lists, which differ in source, expansion flag, the end they shorten from and
// what a tap does.
QWidget* PracticeHomeSliver::buildList(const PracticeHomeState& state, bool missed) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const std::vector<PracticeOccurrence>& all = missed ? state.missed : state.later;
    const bool expanded = missed ? expandMissed_ : expandPending_;
    QPushButton* toggle = nullptr;
    // Two cards fit without a toggle. With 5 occurrences the label is given 5 - 2 = 3, the number
    // hidden while collapsed.
    if (all.size() >= 3) {
        toggle = practiceTextButton(practiceHomeListToggleLabel(AppLocalizations::of(this), expanded, int(all.size()) - 2),
                                    missed ? QStringLiteral("practice-home-expand-missed")
                                           : QStringLiteral("practice-home-expand-pending"));
        connect(toggle, &QPushButton::clicked, this, [this, missed] {
            (missed ? expandMissed_ : expandPending_) = !(missed ? expandMissed_ : expandPending_);
            rebuildSections_ = true;
            // Queued and not rendered directly, so that the click is finished before the section
            // holding this button is taken apart.
            scheduleRender();
        });
    }
    column->addWidget(homeSectionHeading(missed ? appInlineText(this, "待补记", "待補記", "Missed entries")
                                                : appInlineText(this, "待填写", "待填寫", "Still to come"),
                                         toggle));
    std::vector<PracticeOccurrence> shownCards;
    // Collapsed, the missed list keeps its first two and the other list its last two: of five,
    // that is items 0 and 1, or items 3 and 4. The order within the list stays the same.
    if (expanded || all.size() <= 2) {
        shownCards = all;
    } else if (missed) {
        shownCards.assign(all.begin(), all.begin() + 2);
    } else {
        shownCards.assign(all.end() - 2, all.end());
    }
    const qint64 at = now();
    // Needs an active plan whenever the list is not empty, as in buildCompactRow().
    const PracticePlan plan = *state.activePlan;
    for (const PracticeOccurrence& occurrence : shownCards) {
        const QPointer<PracticeHomeSliver> self(this);
        column->addWidget(new PracticeOccurrenceCard({.occurrence = occurrence,
                                                      .tint = practiceHomeAmber,
                                                      .now = at,
                                                      .onTap = [self, plan, occurrence, missed] {
                                                          if (!self) {
                                                              return;
                                                          }
                                                          // A missed occurrence goes straight to the composer;
                                                          // one still to come has its opening time checked at
                                                          // the tap.
                                                          if (missed) {
                                                              auto recording = self->record(plan, occurrence);
                                                              Q_UNUSED(recording);
                                                          } else {
                                                              self->tapUpcoming(occurrence);
                                                          }
                                                      },
                                                      .openLearning = openers_.openLearning},
                                                     this));
    }
    return box;
}

QWidget* PracticeHomeSliver::buildMainCard(const PracticeHomeState& state) {
    // Computed again from the same state as in renderPlan(), so the card agrees with the key
    // stored for it.
    const PracticeHomeMainCard card = practiceHomeMainCard(AppLocalizations::of(this), state);
    const QPointer<PracticeHomeSliver> self(this);
    if (card.kind == PracticeHomeMainCard::Kind::nothing) {
        return nullptr;
    }
    if (card.kind == PracticeHomeMainCard::Kind::current) {
        const PracticePlan plan = *state.activePlan;
        const PracticeOccurrence occurrence = *state.current;
        // Fixed when the card is built. It is part of the section key, so a change brings a new
        // card with a new handler.
        const bool canRecord = state.canRecordCurrent;
        return new PracticeOccurrenceCard({.occurrence = occurrence,
                                           .tint = practiceHomeGreen,
                                           .now = now(),
                                           .primary = true,
                                           .compact = compact_,
                                           .onTap = [self, plan, occurrence, canRecord] {
                                               if (!self) {
                                                   return;
                                               }
                                               if (canRecord) {
                                                   auto recording = self->record(plan, occurrence);
                                                   Q_UNUSED(recording);
                                               } else if (self->openers_.openLearning) {
                                                   auto reading = self->openers_.openLearning(
                                                       self, practice_json::optionalText(occurrence.json(), "itemVersionId"),
                                                       occurrence.seedId());
                                                   Q_UNUSED(reading);
                                               }
                                           },
                                           .openLearning = openers_.openLearning},
                                          this);
    }
    PracticeEmptyState::Params empty{.glyph = homeCardGlyph(card.icon),
                                     .title = card.title,
                                     .message = card.message,
                                     .compact = compact_};
    // Whatever the action is, it leads to the plan management page. Label and handler are set
    // together because PracticeEmptyState needs both.
    if (card.action != PracticeHomeMainCard::Action::none) {
        empty.actionLabel = card.actionLabel;
        empty.onAction = [self] {
            if (self) {
                auto managing = self->manage();
                Q_UNUSED(managing);
            }
        };
    }
    return new PracticeEmptyState(std::move(empty), this);
}

// Decides by the clock at the moment of the tap, since the card may be some seconds behind. It
// leads either to the learning page or to the composer.
void PracticeHomeSliver::tapUpcoming(const PracticeOccurrence& occurrence) {
    const std::optional<qint64> at = occurrence.scheduledAt();
    // For 20:00, a tap at 19:44 opens the learning page and one at exactly 19:45 records. An
    // occurrence without a time is recorded at once.
    if (at && now() < *at - 900'000) {
        if (!openers_.openLearning) {
            return;
        }
        auto reading = openers_.openLearning(this, practice_json::optionalText(occurrence.json(), "itemVersionId"),
                                             occurrence.seedId());
        Q_UNUSED(reading);
        return;
    }
    // Uses the plan active now and not one captured when the card was built; if there is none, the
    // tap does nothing.
    if (shown_.activePlan) {
        auto recording = record(*shown_.activePlan, occurrence);
        Q_UNUSED(recording);
    }
}

void PracticeHomeSliver::refreshForced() {
    auto refreshing = refreshPracticeHome(container_, false);
    Q_UNUSED(refreshing);
}

QCoro::Task<> PracticeHomeSliver::pickDay() {
    // Taken before the first suspension: the sliver can be destroyed while the picker is open, so
    // after the wait the code goes through `self`.
    const auto self = guardOf(this);
    const QDate initial = PracticeScheduleRules::businessDate(day()).date();
    // Offers days from the start of 2020 up to 365 days ahead (31'536'000 seconds).
    auto picking = showAppAdaptiveDatePicker(this, QDate(2020, 1, 1), initial,
                                             QDateTime::currentDateTime().addSecs(31'536'000).date());
    const std::optional<QDate> picked = co_await std::move(picking);
    // Covers both a sliver that is gone and a picker closed without a choice.
    if (!self || !picked) {
        co_return;
    }
    // The date is passed on as midnight UTC, not UTC+8; practiceHomeSelectedDay() receives it in
    // that form.
    self->applyPickedDay(QDateTime(*picked, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
}

// Renders immediately. Since day() now answers differently, readInputs() arrives at a new schedule
// key and moves its subscription to the picked day.
void PracticeHomeSliver::applyPickedDay(qint64 pickedUtcMidnight) {
    selectedDay_ = practiceHomeSelectedDay(pickedUtcMidnight, now());
    rebuildSections_ = true;
    render();
}

QCoro::Task<> PracticeHomeSliver::open(AppDialogBuilder page) {
    // An opener that was not supplied ends here, so callers may pass one without checking.
    if (!page) {
        co_return;
    }
    const auto self = guardOf(this);
    auto showing = pushAppPage(this, std::move(page));
    co_await std::move(showing);
    if (!self) {
        co_return;
    }
    // The page may have changed plans or settings, so the home is refreshed once its task
    // completes.
    auto refreshing = refreshPracticeHome(self->container_, false);
    co_await std::move(refreshing);
}

// Plan and occurrence are taken by value: the coroutine is suspended while the composer is open,
// and references could point into a state or card replaced meanwhile.
QCoro::Task<> PracticeHomeSliver::record(PracticePlan plan, PracticeOccurrence occurrence) {
    const auto self = guardOf(this);
    PracticeComposerOpening opening;
    opening.type = plan.type();
    opening.plan = plan;
    opening.occurrence = occurrence;
    auto composing = showPracticeEntryComposer(this, container_, std::move(opening), openers_.openLearning);
    co_await std::move(composing);
    if (!self) {
        co_return;
    }
    // The composer's result is not examined, so a cancelled entry leads to a refresh as well.
    auto refreshing = refreshPracticeHome(self->container_, false);
    co_await std::move(refreshing);
}

QCoro::Task<> PracticeHomeSliver::manage() {
    // Going through open() brings the check for an empty opener and the refresh afterwards.
    auto opening = open(openers_.calendarPage);
    co_await std::move(opening);
}

QCoro::Task<> PracticeHomeSliver::freeEntry() {
    const auto self = guardOf(this);
    // Plan and occurrence stay unset, so the entry is not tied to a planned one; otherwise this
    // runs like record().
    PracticeComposerOpening opening;
    opening.type = type_;
    auto composing = showPracticeEntryComposer(this, container_, std::move(opening), openers_.openLearning);
    co_await std::move(composing);
    if (!self) {
        co_return;
    }
    auto refreshing = refreshPracticeHome(self->container_, false);
    co_await std::move(refreshing);
}

void PracticeHomeSliver::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = event->size().width();
    // Changes of height alone are ignored. Setting margins lays the column out again, which can
    // change the height and bring another resize.
    if (w == marginWidth_) {
        return;
    }
    marginWidth_ = w;
    // Keeps at least 16 pixels on either side and at most 880 for the content: a width of 400
    // gives margins of 16, a width of 1000 gives (1000 - 880) / 2 = 60. Below 32 the content is 0
    // wide rather than negative.
    const int content = std::clamp(w - 32, 0, 880);
    const int side = (w - content) / 2;
    sections_->setContentsMargins(side, 8, side, 8);
}

bool PracticeHomeSliver::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LocaleChange) {
        // Several keys hold data and not the translated texts, so sections would be kept in the
        // old language. All of them are therefore built again, in the queued render.
        rebuildSections_ = true;
        scheduleRender();
    }
    return handled;
}

}  // namespace verdane
