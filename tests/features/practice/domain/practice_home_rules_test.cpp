/*
 * Checks the rules behind the practice home: which practice type is shown, when an occurrence may
 * be recorded or counts as missed, and how a day is divided around the current one. Plans,
 * schedule and entries go into one set of inputs, from which a whole home state is derived. A
 * clock tick then only places the occurrences already in that state, and entries may be replaced
 * by a journal built earlier; both shortcuts must match a full derivation. The main card and the
 * progress, title and schedule strip helpers are checked on small examples of their own.
 */
#include "features/practice/domain/practice_home_rules.h"

#include "features/practice/domain/practice_schedule_rules.h"
#include "tests/support/l10n_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace practice_home_rules_test {
namespace {

using test::english;
using test::simplified;
using test::traditional;

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;

// The literals end in Z, so they are read as UTC and the expected times do not depend on the time
// zone of the machine running the tests.
qint64 at(const char* isoUtc) {
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// The extra members are merged last, so they can replace the defaults as well as add to them.
PracticePlan plan(const char* id, const char* type, const char* status, qint64 createdAt, Json extra = Json::object()) {
    Json json{{"planId", id}, {"type", type}, {"status", status}, {"createdAt", createdAt}, {"version", 1}};
    json.update(extra);
    return PracticePlan(json);
}

// Passing nullopt leaves scheduledAt out altogether, which makes an occurrence that can be done at
// any time. That differs from 0, which is a real time. The default status OPEN can be replaced
// through the extra members.
PracticeOccurrence occurrence(const char* id, std::optional<qint64> scheduledAt, Json extra = Json::object()) {
    Json json{{"occurrenceId", id}, {"planId", "p1"}, {"status", "OPEN"}};
    if (scheduledAt) {
        json["scheduledAt"] = *scheduledAt;
    }
    json.update(extra);
    return PracticeOccurrence(json);
}

QStringList ids(const std::vector<PracticeOccurrence>& occurrences) {
    QStringList out;
    for (const PracticeOccurrence& o : occurrences) {
        out << o.id();
    }
    return out;
}

TEST(VerdaneHomePracticeTypeTest, PluginsAndTheActivePlanChooseThePractice) {
    const std::vector<PracticePlan> none;
    const std::vector<PracticePlan> standardActive{plan("a", "STANDARD", "ACTIVE", 1)};
    // The draft is newer and comes first, yet the custom plan must win below: status decides, not
    // age or position.
    const std::vector<PracticePlan> customActive{plan("d", "STANDARD", "DRAFT", 2), plan("c", "CUSTOM", "ACTIVE", 1)};
    struct Case {
        bool standard, custom;
        const std::vector<PracticePlan>* plans;
        std::optional<PracticeType> type;
    } cases[] = {
        {false, false, &standardActive, std::nullopt},
        {true, false, nullptr, PracticeType::standard},
        {true, true, &none, PracticeType::standard},
        {false, true, nullptr, PracticeType::custom},
        {false, true, &standardActive, PracticeType::standard},  // the active plan wins over its own switch
        {true, false, &customActive, PracticeType::custom},
    };
    // A null plan list stands for plans not known, and the switches decide alone, with standard
    // ahead of custom when both are on. An active plan outranks the choice of switch, but with
    // both switches off it brings up no practice.
    for (const Case& c : cases) {
        EXPECT_EQ(verdaneHomePracticeType(c.standard, c.custom, c.plans), c.type) << c.standard << c.custom;
    }
}

TEST(PracticeHomeSelectedDayTest, TodayFollowsTheClockAndOtherDaysStartAtUtcPlusEightMidnight) {
    // 16:30 UTC on 6 March is 7 March at UTC+8.
    const qint64 now = at("2026-03-06T16:30:00.000Z");
    // The picked day arrives as midnight UTC of its date. 7 March 00:00 UTC is 08:00 at UTC+8, the
    // same business day as now, so the result is nullopt and the home keeps following the clock. 6
    // March is another day and becomes its own midnight at UTC+8, which is 16:00 UTC on 5 March.
    EXPECT_EQ(practiceHomeSelectedDay(at("2026-03-07T00:00:00.000Z"), now), std::nullopt);
    EXPECT_EQ(practiceHomeSelectedDay(at("2026-03-06T00:00:00.000Z"), now), at("2026-03-05T16:00:00.000Z"));
    // The business day changes at 16:00 UTC whatever the device's zone.
    EXPECT_EQ(PracticeScheduleRules::dayStart(at("2026-03-06T15:59:59.999Z")), at("2026-03-05T16:00:00.000Z"));
    // One millisecond after the time above, a new day begins, and its first instant belongs to it.
    EXPECT_EQ(PracticeScheduleRules::dayStart(at("2026-03-06T16:00:00.000Z")), at("2026-03-06T16:00:00.000Z"));
}

TEST(PracticeOccurrenceTimingTest, OpensAQuarterBeforeAndIsMissedAnHourAfter) {
    const qint64 ten = at("2026-03-06T02:00:00.000Z");  // 10:00 at UTC+8
    const PracticeOccurrence o = occurrence("o", ten);
    struct Case {
        qint64 now;
        bool open, overdue;
    } cases[] = {
        {ten - 16 * kMinute, false, false},
        {ten - 15 * kMinute - 1, false, false},
        {ten - 15 * kMinute, true, false},
        {ten + kHour, true, false},
        {ten + kHour + 1000, true, true},
    };
    // Both limits are exact. At 15 minutes before, the occurrence is open, and one millisecond
    // earlier it is not. At exactly one hour after, it is not yet overdue. Being open does not end
    // when it turns overdue: the last case has both true, so callers must look at both to know
    // whether it is still current.
    for (const Case& c : cases) {
        EXPECT_EQ(practiceOccurrenceOpen(o, c.now), c.open) << c.now - ten;
        EXPECT_EQ(practiceOccurrenceOverdue(o, c.now), c.overdue) << c.now - ten;
    }
    const PracticeOccurrence anytime = occurrence("any", std::nullopt);
    EXPECT_TRUE(practiceOccurrenceOpen(anytime, 0));
    // Half of the largest value is far in the future yet leaves room to add or subtract offsets
    // without overflow.
    EXPECT_FALSE(practiceOccurrenceOverdue(anytime, std::numeric_limits<qint64>::max() / 2));
}

TEST(DerivePracticeHomeTest, SplitsTheDayIntoCurrentLaterAndMissed) {
    const qint64 ten = at("2026-03-06T02:00:00.000Z");
    PracticeHomeInputs inputs;
    inputs.plans = {plan("p1", "STANDARD", "ACTIVE", 5, {{"standardMode", "SEED_CYCLE"}})};
    // The schedule is deliberately out of order and includes three occurrences that must not
    // appear: one canceled, one completed and one answered by a pending entry. The occurrence
    // without a time comes first in the result wherever it stands here.
    inputs.schedule = {occurrence("o14", ten + 4 * kHour), occurrence("o10", ten), occurrence("o8", ten - 2 * kHour),
                       occurrence("o7", ten - 3 * kHour), occurrence("any", std::nullopt),
                       occurrence("gone", ten + kHour, {{"status", "CANCELED"}}),
                       occurrence("done", ten + 2 * kHour, {{"completedEntryId", "e0"}}),
                       occurrence("queued", ten + 3 * kHour)};
    inputs.entries = {Json{{"entryId", "local"}, {"type", "STANDARD"}, {"localPending", true}, {"status", "ACTIVE"},
                           {"occurrenceId", "queued"}, {"planId", "p1"}, {"createdAt", 9}},
                      Json{{"entryId", "void"}, {"type", "STANDARD"}, {"localPending", true}, {"status", "VOID"},
                           {"occurrenceId", "o10"}, {"planId", "p1"}, {"createdAt", 8}}};
    struct Case {
        qint64 now;
        QStringList upcoming, missed, later;
        bool canRecord;
    } cases[] = {
        {ten - 30 * kMinute, {"any", "o10", "o14"}, {"o8", "o7"}, {"o14", "o10"}, true},
        {ten + kHour + 1, {"any", "o14"}, {"o10", "o8", "o7"}, {"o14"}, true},
    };
    // At 09:30 the 08:00 and 07:00 occurrences are more than an hour past, so they are missed,
    // latest first. One millisecond after 11:00 the 10:00 one joins them at the front. The
    // upcoming list runs from the untimed one to the latest, while later leaves out the current
    // one and here runs the other way.
    for (const Case& c : cases) {
        inputs.now = c.now;
        const PracticeHomeState state = derivePracticeHome(inputs);
        EXPECT_EQ(ids(state.upcoming), c.upcoming);
        EXPECT_EQ(ids(state.missed), c.missed);
        EXPECT_EQ(ids(state.later), c.later);
        ASSERT_TRUE(state.current);
        EXPECT_EQ(state.current->id(), "any");
        // Recording stays possible in both cases because the current occurrence has no time and so
        // no window to wait for.
        EXPECT_EQ(state.canRecordCurrent, c.canRecord);
        // The void entry does not hide its occurrence; the pending one is waiting to sync.
        EXPECT_EQ(state.pendingOfShownPlan, 1);
    }
}

TEST(DerivePracticeHomeTest, ACurrentOccurrenceIsRecordableFromAQuarterBefore) {
    const qint64 ten = at("2026-03-06T02:00:00.000Z");
    PracticeHomeInputs inputs;
    inputs.plans = {plan("p1", "STANDARD", "ACTIVE", 5)};
    // Without an untimed occurrence, the current one is the earliest that is not missed. One
    // second after 11:00 that moves from 10:00 to 14:00, whose window opens at 13:45, so recording
    // is not possible again until then.
    inputs.schedule = {occurrence("o10", ten), occurrence("o14", ten + 4 * kHour)};
    struct Case {
        qint64 now;
        const char* current;
        bool canRecord;
    } cases[] = {{ten - 16 * kMinute, "o10", false},
                 {ten - 15 * kMinute, "o10", true},
                 {ten + kHour, "o10", true},
                 {ten + kHour + 1000, "o14", false}};
    for (const Case& c : cases) {
        inputs.now = c.now;
        const PracticeHomeState state = derivePracticeHome(inputs);
        ASSERT_TRUE(state.current);
        EXPECT_EQ(state.current->id(), c.current) << c.now - ten;
        EXPECT_EQ(state.canRecordCurrent, c.canRecord) << c.now - ten;
    }
}

// A tick places the occurrences derived once at its own time: the same split as
// deriving the whole home then, and a clock face that changes exactly where
// an occurrence opens for recording or turns missed.
TEST(DerivePracticeHomeTest, ATickPlacesTheKeptOccurrencesAsADerivationAtItsTime) {
    const qint64 ten = at("2026-03-06T02:00:00.000Z");
    PracticeHomeInputs inputs;
    inputs.plans = {plan("p1", "STANDARD", "ACTIVE", 5)};
    // The untimed occurrence stays current and recordable throughout, so the clock face cannot
    // rely on the current one alone and has to react to o10 and o14 behind it.
    inputs.schedule = {occurrence("o10", ten), occurrence("o14", ten + 4 * kHour), occurrence("any", std::nullopt),
                       occurrence("done", ten + kHour, {{"completedEntryId", "e0"}})};
    inputs.now = ten - 2 * kHour;
    const PracticeHomeState first = derivePracticeHome(inputs);
    // The open list already leaves out the completed occurrence and is sorted. A tick only divides
    // this list again by time and does not go back to the schedule.
    EXPECT_EQ(ids(first.open), (QStringList{"any", "o10", "o14"}));
    struct Case {
        qint64 now;
        bool faceChanged;  // against the minute before
    } cases[] = {
        {ten - 16 * kMinute, false},     {ten - 15 * kMinute, true},       {ten + kHour, false},
        {ten + kHour + 1000, true},      {ten + 3 * kHour + 44 * kMinute, false},
        {ten + 3 * kHour + 45 * kMinute, true}, {ten + 5 * kHour + kMinute, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now - ten);
        // Placing changes the state in place, so each case works on a fresh copy of the first
        // derivation. The result then depends on the case's own time and not on the ticks before
        // it.
        PracticeHomeState placed = first;
        placePracticeHomeOccurrences(placed, c.now);
        inputs.now = c.now;
        const PracticeHomeState derived = derivePracticeHome(inputs);
        EXPECT_EQ(ids(placed.upcoming), ids(derived.upcoming));
        EXPECT_EQ(ids(placed.missed), ids(derived.missed));
        EXPECT_EQ(ids(placed.later), ids(derived.later));
        // Both states must agree on having a current occurrence before it is read on the next
        // line.
        ASSERT_EQ(placed.current.has_value(), derived.current.has_value());
        EXPECT_EQ(placed.current->id(), derived.current->id());
        EXPECT_EQ(placed.canRecordCurrent, derived.canRecordCurrent);

        PracticeHomeState minuteBefore = first;
        placePracticeHomeOccurrences(minuteBefore, c.now - kMinute);
        // At 15 minutes before ten the face differs from a minute earlier because o10 opens. At
        // exactly an hour after ten it does not, since o10 is still within its hour, but one
        // second later it is missed. For o14 the same two changes fall at 3 h 45 min and just past
        // 5 h.
        EXPECT_EQ(practiceHomeClockFace(minuteBefore, c.now - kMinute) != practiceHomeClockFace(placed, c.now),
                  c.faceChanged);
    }
}

// The journal orders the entries of the type newest first, entries of one time
// in the order read, and keeps the pending ones that are not void; a build
// that passes the journal of an earlier one derives the same home.
TEST(DerivePracticeHomeTest, AKeptJournalDerivesTheSameHomeAsItsEntries) {
    const qint64 ten = at("2026-03-06T02:00:00.000Z");
    // An entry given no time has no createdAt member at all, which is what places "undated" last
    // in the expected order.
    const auto entry = [](const char* id, const char* type, std::optional<qint64> createdAt, Json extra = Json::object()) {
        Json json{{"entryId", id}, {"type", type}, {"status", "ACTIVE"}, {"planId", "p1"}};
        if (createdAt) {
            json["createdAt"] = *createdAt;
        }
        json.update(extra);
        return json;
    };
    PracticeHomeInputs inputs;
    inputs.now = ten - kHour;
    inputs.plans = {plan("p1", "STANDARD", "ACTIVE", 5)};
    inputs.schedule = {occurrence("o10", ten), occurrence("o12", ten + 2 * kHour), occurrence("o14", ten + 4 * kHour)};
    inputs.entries = {entry("old", "STANDARD", 1),
                      entry("tieA", "STANDARD", 7),
                      entry("custom", "CUSTOM", 9),
                      entry("queued", "STANDARD", 5, {{"localPending", true}, {"occurrenceId", "o12"}}),
                      entry("tieB", "STANDARD", 7),
                      entry("undated", "STANDARD", std::nullopt),
                      entry("voided", "STANDARD", 8, {{"localPending", true}, {"occurrenceId", "o14"}, {"status", "VOID"}}),
                      entry("newest", "STANDARD", 12)};
    const auto entryIds = [](const std::vector<PracticeEntry>& entries) {
        QStringList out;
        for (const PracticeEntry& e : entries) {
            out << QString::fromStdString(e.json()["entryId"].get<std::string>());
        }
        return out;
    };

    // Sorting must be stable: tieA and tieB share the time 7 and keep the order in which they were
    // read. The void entry stays in the list at its time 8, although it is left out of the pending
    // ones. The custom entry would come second with its 9 but belongs to another type.
    const PracticeHomeJournal journal = derivePracticeHomeJournal(PracticeType::standard, inputs.entries);
    EXPECT_EQ(entryIds(journal.entries), (QStringList{"newest", "voided", "tieA", "tieB", "queued", "old", "undated"}));
    ASSERT_EQ(journal.pendingByOccurrence.size(), 1u);
    // Pending entries are keyed by the id of their occurrence, so an occurrence can be looked up
    // directly when the open list is built.
    EXPECT_EQ(journal.pendingByOccurrence.begin()->first, "o12");

    const PracticeHomeState fromEntries = derivePracticeHome(inputs);
    PracticeHomeInputs kept = inputs;
    // The entries are cleared so that whatever the second state shows can only have come from the
    // journal.
    kept.entries.clear();
    kept.journal = journal;
    const PracticeHomeState fromJournal = derivePracticeHome(kept);
    for (const PracticeHomeState* state : {&fromEntries, &fromJournal}) {
        EXPECT_EQ(entryIds(state->entries), entryIds(journal.entries));
        EXPECT_EQ(state->pendingByOccurrence, journal.pendingByOccurrence);
        EXPECT_EQ(state->pendingOfShownPlan, 1);
        // The queued entry hides its occurrence; the void one does not.
        EXPECT_EQ(ids(state->open), (QStringList{"o10", "o14"}));
        // A home built from a journal must still count as having cached content, even though its
        // own entry list is empty.
        EXPECT_TRUE(state->anyCached);
    }

    // Another practice's journal leaves the standard entries out.
    EXPECT_EQ(entryIds(derivePracticeHomeJournal(PracticeType::custom, inputs.entries).entries), QStringList{"custom"});
}

TEST(PracticeHomeMainCardTest, ChoosesTheCardByConflictPlansAndSchedule) {
    const AppLocalizations en = english();
    // One set of inputs is carried through the steps below, so each builds on what the earlier
    // ones left. Reordering them changes which plans and loading flags are in force.
    PracticeHomeInputs inputs;
    inputs.now = 1000;
    // No plan at all: create one.
    PracticeHomeMainCard card = practiceHomeMainCard(en, derivePracticeHome(inputs));
    EXPECT_EQ(card.kind, PracticeHomeMainCard::Kind::noActivePlan);
    EXPECT_EQ(card.title, "Start with a small moment");
    EXPECT_EQ(card.action, PracticeHomeMainCard::Action::create);
    // A completed newest plan.
    inputs.plans = {plan("old", "STANDARD", "COMPLETED", 2)};
    card = practiceHomeMainCard(en, derivePracticeHome(inputs));
    EXPECT_EQ(card.title, "Another round, complete");
    EXPECT_EQ(card.icon, PracticeHomeMainCard::Icon::completedTask);
    EXPECT_EQ(card.action, PracticeHomeMainCard::Action::manage);
    // A plan of the other type runs.
    inputs.plans.push_back(plan("c", "CUSTOM", "ACTIVE", 3, {{"name", "Evenings"}}));
    card = practiceHomeMainCard(en, derivePracticeHome(inputs));
    EXPECT_TRUE(card.title.contains("Evenings")) << card.title.toStdString();
    EXPECT_EQ(card.message, "Complete or cancel your current plan before starting another.");
    // Two active plans: the conflict card.
    inputs.plans.push_back(plan("s", "STANDARD", "ACTIVE", 4));
    card = practiceHomeMainCard(en, derivePracticeHome(inputs));
    EXPECT_EQ(card.kind, PracticeHomeMainCard::Kind::conflict);
    // Plans still loading: without an active plan the empty schedule counts as read.
    inputs.plans = {};
    inputs.plansRead.loading = true;
    // The plan list is as empty as in the first step, but while plans are loading its emptiness
    // proves nothing, so the offer to create a plan must not appear.
    EXPECT_EQ(practiceHomeMainCard(en, derivePracticeHome(inputs)).kind, PracticeHomeMainCard::Kind::caughtUp);
    // An active plan whose schedule still loads: no card.
    inputs.plans = {plan("s", "STANDARD", "ACTIVE", 4)};
    // The loading flag of the plans is still set from the step before. The active plan is already
    // known, though, so the card waits for its schedule and shows nothing rather than claiming
    // that all is done.
    inputs.scheduleRead.loading = true;
    EXPECT_EQ(practiceHomeMainCard(en, derivePracticeHome(inputs)).kind, PracticeHomeMainCard::Kind::nothing);
}

TEST(PracticeHomeListToggleLabelTest, NamesTheHiddenCount) {
    EXPECT_EQ(practiceHomeListToggleLabel(english(), false, 3), "Show 3 more");
    // Once expanded, the label no longer uses the count.
    EXPECT_EQ(practiceHomeListToggleLabel(english(), true, 3), "Collapse");
    EXPECT_EQ(practiceHomeListToggleLabel(simplified(), false, 3), "展开其余 3 项");
    EXPECT_EQ(practiceHomeListToggleLabel(traditional(), false, 3), "展開其餘 3 項");
}

TEST(PracticeOccurrenceTitleTest, SeedThenItemThenGenericName) {
    const AppLocalizations en = english();
    // The seed title itself is not spelled out here; it is enough that the item name does not win
    // when a seed is present. The 0 is a real scheduled time, not a missing one.
    EXPECT_NE(practiceOccurrenceTitle(en, occurrence("a", 0, {{"seedId", 3}, {"itemName", "Item"}})), "Item");
    EXPECT_EQ(practiceOccurrenceTitle(en, occurrence("b", 0, {{"itemName", "Item"}})), "Item");
    EXPECT_EQ(practiceOccurrenceTitle(en, occurrence("c", 0)), "Practice item");
}

TEST(PracticePlanProgressTextsTest, RoundCountsPendingLegacyAndStatus) {
    const AppLocalizations en = english();
    // Canceled steps leave the total: of three steps one is completed and one canceled, which
    // gives 1 of 2 and a fraction of 0.5.
    const Json steps = Json::array({{{"stepId", "1"}, {"completedEntryId", "e"}}, {{"stepId", "2"}},
                                    {{"stepId", "3"}, {"status", "CANCELED"}}});
    PracticePlanProgressTexts progress =
        practicePlanProgressTexts(en, plan("p", "STANDARD", "ACTIVE", 1, {{"standardMode", "SEED_CYCLE"}, {"steps", steps}}), 2);
    QStringList texts;
    for (const auto& t : progress.texts) {
        texts << t.text;
    }
    // The plan carries no round number and is shown as round 1. The waiting count is the last
    // argument of the call and is independent of the steps.
    EXPECT_EQ(texts, (QStringList{"Round 1", "1 of 2 completed", "2 waiting to sync"}));
    EXPECT_DOUBLE_EQ(*progress.fraction, 0.5);
    // A standard plan without a standardMode is treated as a legacy repeating one. It has no steps
    // to measure, so no fraction is given, and the fraction must be tested before it is read.
    progress = practicePlanProgressTexts(en, plan("l", "STANDARD", "DRAFT", 1), 0);
    EXPECT_EQ(progress.texts.back().text, "Not started");
    EXPECT_EQ(progress.texts.front().text, "Legacy repeating plan");
    EXPECT_FALSE(progress.fraction);
    // Its single step is canceled, so nothing is left to count and the status text stands alone.
    progress = practicePlanProgressTexts(
        en, plan("c", "CUSTOM", "COMPLETED", 1, {{"steps", Json::array({{{"stepId", "x"}, {"status", "CANCELED"}}})}}), 0);
    ASSERT_EQ(progress.texts.size(), 1u);
    EXPECT_EQ(progress.texts[0].text, "This round has ended");
}

TEST(PracticeStripShortTimeTest, TheDateShowsOnlyOnAnotherBusinessDay) {
    const AppLocalizations en = english();
    const qint64 now = at("2026-03-06T16:30:00.000Z");  // 7 March 00:30 at UTC+8
    EXPECT_EQ(practiceStripShortTime(en, occurrence("a", at("2026-03-07T01:00:00.000Z")), now), "09:00");
    // 23:00 is just an hour and a half before now but falls on the previous business day, so the
    // date is put in front of the time.
    const std::optional<QString> yesterday = practiceStripShortTime(en, occurrence("b", at("2026-03-06T15:00:00.000Z")), now);
    ASSERT_TRUE(yesterday);
    EXPECT_TRUE(yesterday->endsWith(" 23:00")) << yesterday->toStdString();
    // The time 23:00 contains no 6, so the digit has to come from the date. The check leaves the
    // format of the date open.
    EXPECT_TRUE(yesterday->contains("6")) << yesterday->toStdString();
    EXPECT_EQ(practiceStripShortTime(en, occurrence("c", std::nullopt), now), std::nullopt);
}

TEST(FitPracticeScheduleStripTest, FitsTilesBesideTheHeaderOrStacks) {
    struct Case {
        double width;
        int count, widest;
        bool stacked;
        int visible, hidden;
        double firstWidth;
    } cases[] = {
        {1000, 9, 9, false, 6, 3, 120},  // six tiles and the more button
        {400, 1, 1, false, 1, 0, 120},   // one tile, no reserve
        {100, 3, 3, true, 1, 2, 50},     // stacked: one narrowed tile beside the more button
        {340, 3, 3, false, 2, 1, 120},
    };
    // Visible and hidden tiles add up to the count in each row. At width 100 the header and more
    // button alone need 60 + 44 = 104, so the strip stacks, and the tile shrinks to 50 to fit in
    // the 56 left beside the button.
    for (const Case& c : cases) {
        const PracticeStripFit fit = fitPracticeScheduleStrip(
            {.width = c.width, .headerWidth = 60, .moreWidth = 44, .scale = 1, .count = c.count, .widestCount = c.widest});
        EXPECT_EQ(fit.stacked, c.stacked) << c.width;
        EXPECT_EQ(fit.visible, c.visible) << c.width;
        EXPECT_EQ(fit.hidden, c.hidden) << c.width;
        // At least one width must exist before the first is read. Only that one is compared: at
        // width 340 two full tiles would need 60 + 240 + 44 = 344, so its 120 says nothing about
        // the second tile.
        ASSERT_FALSE(fit.tileWidths.empty());
        EXPECT_DOUBLE_EQ(fit.tileWidths[0], c.firstWidth) << c.width;
    }
    // An empty schedule asks for no tiles; the fields not named here keep their defaults.
    EXPECT_EQ(fitPracticeScheduleStrip({.width = 500, .count = 0}).visible, 0);
}

}  // namespace
}  // namespace practice_home_rules_test
}  // namespace verdane
