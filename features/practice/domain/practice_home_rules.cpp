/*
 * Derives what the practice home shows from plans, schedule, entries and read states.
 * derivePracticeHome picks the plans, takes over or builds a journal, collects the open
 * occurrences and hands the state to placePracticeHomeOccurrences, which splits them into missed,
 * current and later for a given time. That step can be repeated on the same state as time moves
 * on. The main card and clock face read the placed state, so placing must come first. The
 * remaining functions turn single plans, occurrences or measurements into titles, progress texts
 * and tile widths.
 */
#include "features/practice/domain/practice_home_rules.h"

#include "core/localization/feature_text.h"
#include "core/messages/feature_message.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_schedule_rules.h"
#include "features/practice/domain/practice_time.h"

#include <algorithm>

namespace verdane {
namespace {

// An occurrence opens this long before its time and becomes overdue only once the second span has
// fully passed; both tests below share these limits.
constexpr qint64 homeOpenLeadMs = 900'000;
constexpr qint64 homeMissedAfterMs = 3'600'000;

QString homeText(const AppLocalizations& texts, const char* simplified, const char* traditional,
                 const char* english) {
    return texts.pick(QString::fromUtf8(simplified), QString::fromUtf8(traditional), QString::fromUtf8(english));
}

// A missing createdAt becomes 0, which puts the entry at the end of the newest-first journal.
qint64 homeCreatedAt(const Json& entry) { return practice_json::optionalInteger(entry, "createdAt").value_or(0); }

// A failed read is not settled either, so an error is not mistaken for an empty result.
bool homeReadSettled(const PracticeHomeRead& read) { return !read.loading && !read.error; }

}  // namespace

// With both switches off there is no type, even if a plan is active. Otherwise the first ACTIVE
// plan in list order decides, without checking that the switch for its type is on. A null list or
// one with no active plan falls back to the switches, standard first.
std::optional<PracticeType> verdaneHomePracticeType(bool standardOn, bool customOn,
                                                    const std::vector<PracticePlan>* plans) {
    if (!standardOn && !customOn) {
        return std::nullopt;
    }
    if (plans) {
        for (const PracticePlan& plan : *plans) {
            if (plan.status() == QLatin1String("ACTIVE")) {
                return plan.type();
            }
        }
    }
    return standardOn ? PracticeType::standard : PracticeType::custom;
}

// The picked day arrives as midnight UTC of its calendar date. Shifting now by the business offset
// and rounding down to a whole day gives today in the same form, so the two can be compared
// directly. Today returns none; another day returns the instant its business day begins, which
// lies the offset away from UTC midnight.
std::optional<qint64> practiceHomeSelectedDay(qint64 pickedUtcMidnight, qint64 now) {
    constexpr qint64 offset = PracticeScheduleRules::offsetMs;
    constexpr qint64 day = PracticeScheduleRules::dayMs;
    if (pickedUtcMidnight == ((now + offset) / day) * day) {
        return std::nullopt;
    }
    return pickedUtcMidnight - offset;
}

// There is no upper limit: an overdue occurrence is still open. One scheduled at 10,000,000 opens
// at exactly 9,100,000, and one without a time is open at once.
bool practiceOccurrenceOpen(const PracticeOccurrence& occurrence, qint64 now) {
    const std::optional<qint64> at = occurrence.scheduledAt();
    return !at || now >= *at - homeOpenLeadMs;
}

// The comparison is strict, so an occurrence scheduled at 10,000,000 is not overdue at 13,600,000
// but is one millisecond later. Without a time it cannot become overdue.
bool practiceOccurrenceOverdue(const PracticeOccurrence& occurrence, qint64 now) {
    const std::optional<qint64> at = occurrence.scheduledAt();
    return at && *at + homeMissedAfterMs < now;
}

// Takes the entries by value because it moves the matching ones into the journal.
PracticeHomeJournal derivePracticeHomeJournal(PracticeType type, std::vector<Json> entries) {
    const QString wire = practiceTypeWireText(type);
    // Each entry's time is read once: the sort compares the kept times.
    std::vector<std::pair<qint64, Json*>> ofType;
    // The pointers refer to the local vector, which must not grow or shrink until the entries have
    // been moved out. Sorting then moves small pairs instead of whole JSON objects.
    for (Json& entry : entries) {
        if (practice_json::optionalText(entry, "type").value_or(QString()) == wire) {
            ofType.emplace_back(homeCreatedAt(entry), &entry);
        }
    }
    std::stable_sort(ofType.begin(), ofType.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    PracticeHomeJournal journal;
    journal.entries.reserve(ofType.size());
    for (const auto& [createdAt, entry] : ofType) {
        journal.entries.push_back(PracticeEntry::fromJson(std::move(*entry)));
    }
    for (const PracticeEntry& kept : journal.entries) {
        const Json& entry = kept.json();
        const bool pending = practice_json::optionalBool(entry, "localPending").value_or(false);
        // Entries without an occurrenceId share the empty key, so at most one of them remains. The
        // walk runs newest first and assignment replaces, so the oldest pending entry is the one
        // left for an occurrence.
        if (pending && practice_json::optionalText(entry, "status").value_or(QString()) != QLatin1String("VOID")) {
            journal.pendingByOccurrence.insert_or_assign(
                practice_json::optionalText(entry, "occurrenceId").value_or(QString()), kept);
        }
    }
    return journal;
}

// The steps build on each other: the active plan and the pending map decide which occurrences are
// open, and placing needs the open list and the conflict flag.
PracticeHomeState derivePracticeHome(PracticeHomeInputs inputs) {
    PracticeHomeState state;
    for (const PracticePlan& plan : inputs.plans) {
        if (plan.type() == inputs.type) {
            state.plansOfType.push_back(plan);
        }
    }
    std::stable_sort(state.plansOfType.begin(), state.plansOfType.end(), [](const auto& a, const auto& b) {
        return practice_json::optionalInteger(a.json(), "createdAt").value_or(0) >
               practice_json::optionalInteger(b.json(), "createdAt").value_or(0);
    });
    // The list is newest first, so this takes the newest active plan of the type.
    for (const PracticePlan& plan : state.plansOfType) {
        if (plan.active()) {
            state.activePlan = plan;
            break;
        }
    }
    // Without an active plan the newest plan of the type is shown, whatever its status.
    state.shownPlan = state.activePlan ? state.activePlan
                      : state.plansOfType.empty() ? std::nullopt
                                                  : std::optional<PracticePlan>(state.plansOfType.front());
    // Counts active plans of every type, not just the one on screen: one standard and one custom
    // plan make 2, which is a conflict even if the execution read reports none.
    int activeCount = 0;
    for (const PracticePlan& plan : inputs.plans) {
        if (!plan.active()) {
            continue;
        }
        ++activeCount;
        if (!state.otherActivePlan && plan.type() != inputs.type) {
            state.otherActivePlan = plan;
        }
    }
    state.conflict = (inputs.execution && inputs.execution->hasConflict) || activeCount > 1;

    // A journal passed in is used as it is and inputs.entries is ignored, so it has to be built
    // for the same type.
    PracticeHomeJournal journal = inputs.journal ? std::move(*inputs.journal)
                                                 : derivePracticeHomeJournal(inputs.type, std::move(inputs.entries));
    state.entries = std::move(journal.entries);
    state.pendingByOccurrence = std::move(journal.pendingByOccurrence);
    const std::optional<QString> shownPlanId =
        state.shownPlan ? std::optional<QString>(state.shownPlan->id()) : std::nullopt;
    for (const auto& [key, entry] : state.pendingByOccurrence) {
        // Both sides are optional: when no plan is shown, pending entries without a planId compare
        // equal and are counted.
        if (practice_json::optionalText(entry.json(), "planId") == shownPlanId) {
            ++state.pendingOfShownPlan;
        }
    }

    // Without an active plan nothing is open. An occurrence with a pending entry is left out as
    // well, so it disappears from the list as soon as it is recorded locally, before the service
    // confirms it.
    if (state.activePlan) {
        for (const PracticeOccurrence& occurrence : inputs.schedule) {
            const QString status = practice_json::optionalText(occurrence.json(), "status").value_or(QString());
            if (status != QLatin1String("CANCELED") && !occurrence.completedEntryId() &&
                !state.pendingByOccurrence.contains(occurrence.id())) {
                state.open.push_back(occurrence);
            }
        }
    }
    // Earliest first, with untimed occurrences counted as 0 and so at the front. Placing relies on
    // this order to pick the current one.
    std::stable_sort(state.open.begin(), state.open.end(), [](const auto& a, const auto& b) {
        return a.scheduledAt().value_or(0) < b.scheduledAt().value_or(0);
    });
    placePracticeHomeOccurrences(state, inputs.now);

    // The order sets which error is reported: the first failing read wins, and the remote reads
    // come last. Loading is true while at least one of them is loading.
    const PracticeHomeRead* reads[] = {&inputs.plansRead,         &inputs.scheduleRead,       &inputs.entriesRead,
                                       &inputs.remotePlansRead,   &inputs.remoteEntriesRead,  &inputs.remoteExecutionRead,
                                       &inputs.remoteScheduleRead};
    for (const PracticeHomeRead* read : reads) {
        if (!state.readError && read->error) {
            state.readError = read->error;
        }
        state.loading = state.loading || read->loading;
    }
    // Only these two reads decide whether the main card may say that a plan or an occurrence is
    // absent; a remote read still running does not hold it back.
    state.plansSettled = homeReadSettled(inputs.plansRead);
    state.scheduleSettled = homeReadSettled(inputs.scheduleRead);
    state.anyCached = !inputs.plans.empty() || !state.entries.empty();
    return state;
}

// Clears its own results first and leaves state.open untouched, so it can run again with a later
// time. It needs open in ascending order and activePlan and conflict already set.
void placePracticeHomeOccurrences(PracticeHomeState& state, qint64 now) {
    state.upcoming.clear();
    state.missed.clear();
    state.current.reset();
    state.later.clear();
    for (const PracticeOccurrence& occurrence : state.open) {
        (practiceOccurrenceOverdue(occurrence, now) ? state.missed : state.upcoming).push_back(occurrence);
    }
    // Turns the ascending list round so that the most recently missed occurrence comes first.
    std::reverse(state.missed.begin(), state.missed.end());
    if (!state.upcoming.empty()) {
        state.current = state.upcoming.front();
        // Copies everything but the front, latest first: upcoming A, B, C gives current A and
        // later C, B. The check for an empty list is needed because rend() - 1 would otherwise
        // step outside it.
        state.later.assign(state.upcoming.rbegin(), state.upcoming.rend() - 1);
    }
    // Being current is not enough: the current occurrence may still lie more than 15 minutes
    // ahead, and a conflict between plans blocks recording altogether.
    state.canRecordCurrent = state.activePlan && state.current && !state.conflict &&
                             practiceOccurrenceOpen(*state.current, now);
}

// upcoming and upcomingOpen run in parallel, one flag for each id. The open flags are computed for
// the given time, but canRecordCurrent is copied from the last placing, so place the state with
// the same time first.
PracticeHomeClockFace practiceHomeClockFace(const PracticeHomeState& state, qint64 now) {
    PracticeHomeClockFace face;
    for (const PracticeOccurrence& occurrence : state.upcoming) {
        face.upcoming.append(occurrence.id());
        face.upcomingOpen.push_back(practiceOccurrenceOpen(occurrence, now));
    }
    for (const PracticeOccurrence& occurrence : state.missed) {
        face.missed.append(occurrence.id());
    }
    // The current occurrence was not overdue when it was placed, so this turns true only if the
    // given time is later than that placing.
    face.currentOverdue = state.current && practiceOccurrenceOverdue(*state.current, now);
    face.canRecordCurrent = state.canRecordCurrent;
    return face;
}

// The checks run in order of priority and the first match returns: conflict, no active plan,
// nothing current, then a current occurrence. While the reads are unsettled and nothing matches,
// the card keeps its default values.
PracticeHomeMainCard practiceHomeMainCard(const AppLocalizations& texts, const PracticeHomeState& state) {
    using Card = PracticeHomeMainCard;
    Card card;
    const QString manage = homeText(texts, "计划与设置", "計畫與設定", "Plans & settings");
    if (state.conflict) {
        card.kind = Card::Kind::conflict;
        card.icon = Card::Icon::information;
        card.title = homeText(texts, "整理正在进行的计划", "整理正在進行的計畫", "Review active plans");
        card.message = featureText(
            texts, QStringLiteral("账号中存在多个执行中的旧计划。开始新计划前，请保留需要的一项并取消其他项。"));
        card.actionLabel = manage;
        card.action = Card::Action::manage;
        return card;
    }
    // Waits for the plan read, so an empty list that is still loading is not presented as having
    // no active plan.
    if (!state.activePlan && state.plansSettled) {
        // With no active plan, shownPlan is the newest of the type, so the completed wording
        // depends on that plan alone.
        const bool completed = state.shownPlan && state.shownPlan->status() == QLatin1String("COMPLETED");
        card.kind = Card::Kind::noActivePlan;
        card.icon = completed ? Card::Icon::completedTask : Card::Icon::leaf;
        // An active plan of the other type has to be finished or canceled first, so the card leads
        // to managing plans instead of creating one.
        if (state.otherActivePlan) {
            card.title = featureMessage(texts, QStringLiteral("当前正在执行：{p0}"),
                                        {practice_json::optionalText(state.otherActivePlan->json(), "name")
                                             .value_or(QString())});
            card.message = featureText(texts, QStringLiteral("完成或取消当前计划后，才能开始另一项计划"));
            card.actionLabel = manage;
            card.action = Card::Action::manage;
            return card;
        }
        card.title = completed ? homeText(texts, "这一轮，完成了", "這一輪，完成了", "Another round, complete")
                               : homeText(texts, "从一次记录开始", "從一次記錄開始", "Start with a small moment");
        card.message = homeText(texts, "准备好后，选择计划开始。每一次用心的记录都会留在这里。",
                                "準備好後，選擇計畫開始。每一次用心的記錄都會留在這裡。",
                                "Choose a plan when you’re ready. Each moment you record will find a home here.");
        if (state.plansOfType.empty()) {
            card.actionLabel = featureText(texts, QStringLiteral("新建计划"));
            card.action = Card::Action::create;
        } else {
            card.actionLabel = manage;
            card.action = Card::Action::manage;
        }
        return card;
    }
    // Missed occurrences take precedence over pending ones. With 2 pending and none missed, the
    // title says the entries are saved and the message mentions syncing; with 2 pending and 1
    // missed, the title is the general one and the message offers the missed entry. This card sets
    // no action.
    if (!state.current && state.scheduleSettled) {
        card.kind = Card::Kind::caughtUp;
        card.icon = Card::Icon::checkCircle;
        card.title = state.pendingOfShownPlan == 0 || !state.missed.empty()
                         ? homeText(texts, "暂时没有待填安排", "暫時沒有待填安排", "All caught up for now")
                         : homeText(texts, "这一轮的记录已保存", "這一輪的記錄已儲存", "Your entries are saved");
        if (!state.missed.empty()) {
            card.message =
                homeText(texts, "错过的安排仍可补记。", "錯過的安排仍可補記。", "Missed entries can still be recorded.");
        } else if (state.pendingOfShownPlan > 0) {
            card.message = homeText(
                texts, "还有记录等待同步。联网确认后，这里会更新下一步安排。",
                "還有記錄等待同步。連線確認後，這裡會更新下一步安排。",
                "Some entries are waiting to sync. Your next steps will update once they’re confirmed online.");
        } else {
            card.message = homeText(texts, "可以回顾已经留下的记录，也可以在计划设置中查看其它安排。",
                                    "可以回顧已經留下的記錄，也可以在計畫設定中查看其他安排。",
                                    "Revisit your journal, or check your plan for other scheduled moments.");
        }
        return card;
    }
    // Only the kind is set; the texts stay empty here.
    if (state.activePlan && state.current) {
        card.kind = Card::Kind::current;
    }
    return card;
}

// hiddenCount matters only while collapsed: 3 gives "Show 3 more" in English.
QString practiceHomeListToggleLabel(const AppLocalizations& texts, bool expanded, int hiddenCount) {
    if (expanded) {
        return homeText(texts, "收起", "收起", "Collapse");
    }
    const QString n = QString::number(hiddenCount);
    return texts.pick(QStringLiteral("展开其余 ") + n + QStringLiteral(" 项"),
                      QStringLiteral("展開其餘 ") + n + QStringLiteral(" 項"),
                      QStringLiteral("Show ") + n + QStringLiteral(" more"));
}

// A seed id takes precedence over itemName because its name can be looked up in the current
// language; the general label covers occurrences with neither.
QString practiceOccurrenceTitle(const AppLocalizations& texts, const PracticeOccurrence& occurrence) {
    if (const std::optional<qint64> seed = occurrence.seedId()) {
        return PredefinedSeedL10n::getSeedName(texts, int(*seed));
    }
    if (const std::optional<QString> name = practice_json::optionalText(occurrence.json(), "itemName")) {
        return *name;
    }
    return featureText(texts, QStringLiteral("练习条目"));
}

// Canceled steps count neither as total nor as done: of 10 steps with 2 canceled and 4 of the rest
// completed, the text reads 4 of 8 and the fraction is 0.5. The texts are appended in display
// order.
PracticePlanProgressTexts practicePlanProgressTexts(const AppLocalizations& texts, const PracticePlan& plan,
                                                    int pendingCount) {
    PracticePlanProgressTexts progress;
    int total = 0;
    int done = 0;
    for (const PracticeOccurrence& step : plan.steps()) {
        if (practice_json::optionalText(step.json(), "status").value_or(QString()) == QLatin1String("CANCELED")) {
            continue;
        }
        ++total;
        done += step.completedEntryId() ? 1 : 0;
    }
    const std::optional<QString> mode = plan.standardMode();
    // An absent mode compares unequal to both literals, so such a plan gets neither the round text
    // nor the legacy text.
    if (mode == QLatin1String("SEED_CYCLE")) {
        const QString r = QString::number(plan.roundNo().value_or(1));
        progress.texts.push_back({texts.pick(QStringLiteral("第 ") + r + QStringLiteral(" 轮"),
                                             QStringLiteral("第 ") + r + QStringLiteral(" 輪"),
                                             QStringLiteral("Round ") + r)});
    }
    // Guards the division: if no steps remain, completedText and fraction keep their defaults.
    if (total > 0) {
        const QString d = QString::number(done);
        const QString t = QString::number(total);
        progress.completedText = texts.pick(QStringLiteral("已完成 ") + d + QStringLiteral(" / ") + t,
                                            QStringLiteral("已完成 ") + d + QStringLiteral(" / ") + t,
                                            d + QStringLiteral(" of ") + t + QStringLiteral(" completed"));
        progress.texts.push_back({progress.completedText});
        progress.fraction = double(done) / double(total);
    }
    if (pendingCount > 0) {
        const QString n = QString::number(pendingCount);
        // This is the one text pushed with a second value of true, which sets it apart from the
        // others.
        progress.texts.push_back(
            {texts.pick(n + QStringLiteral(" 次待同步"), n + QStringLiteral(" 次待同步"), n + QStringLiteral(" waiting to sync")),
             true});
    }
    if (mode == QLatin1String("LEGACY_CONTINUOUS")) {
        progress.texts.push_back({homeText(texts, "旧版持续计划", "舊版持續計劃", "Legacy repeating plan")});
    }
    const QString status = plan.status();
    if (status != QLatin1String("ACTIVE")) {
        // Every status other than ACTIVE, DRAFT and CANCELED is worded as a finished round,
        // including one unknown here.
        const QString source = status == QLatin1String("DRAFT")      ? QStringLiteral("未开始")
                               : status == QLatin1String("CANCELED") ? QStringLiteral("已取消")
                                                                     : QStringLiteral("本轮已结束");
        progress.texts.push_back({featureText(texts, source)});
    }
    return progress;
}

std::optional<QString> practiceStripShortTime(const AppLocalizations& texts, const PracticeOccurrence& occurrence,
                                              qint64 now) {
    const std::optional<qint64> at = occurrence.scheduledAt();
    if (!at) {
        return std::nullopt;
    }
    const QString time = PracticeScheduleRules::businessDate(*at).toString(QStringLiteral("HH:mm"));
    constexpr qint64 offset = PracticeScheduleRules::offsetMs;
    constexpr qint64 day = PracticeScheduleRules::dayMs;
    // Compares day numbers after the business offset is added, so the date prefix appears when the
    // business day differs, not when the UTC day does.
    if ((*at + offset) / day == (now + offset) / day) {
        return time;
    }
    return practiceMonthDay(texts, *at) + QLatin1Char(' ') + time;
}

// Works in two stages: it first decides whether the strip fits beside the header or goes below it
// at full width, then adds tiles until the next would overflow. With 4 tiles, scale 1, room 300
// and moreWidth 40, one tile needs 166 and two need 260, but three need 354, so 2 are visible and
// 2 hidden.
PracticeStripFit fitPracticeScheduleStrip(const PracticeStripFitInputs& inputs) {
    PracticeStripFit fit;
    // A scale below 1 is raised to 1, so tiles do not shrink under their base widths here.
    const double scale = std::max(1.0, inputs.scale);
    // Uses widestCount and not count, so the choice to stack does not change with the number of
    // tiles in this particular strip.
    const double reserve = inputs.widestCount < 2 ? 0 : inputs.moreWidth + 6;
    fit.room = inputs.width - inputs.headerWidth - 8;
    // With scale 1, widestCount 3 and moreWidth 40 the limit is 48 + 46 = 94. A width of 200 with
    // a header of 110 leaves 82, so the strip stacks and gets the full 200.
    if (fit.room < 48 * scale + reserve) {
        fit.stacked = true;
        fit.room = inputs.width;
    }
    std::vector<double> widths;
    // At most six tiles are considered; with 9 occurrences at least 3 stay hidden, however wide
    // the strip is.
    for (int k = 0; k < std::min(inputs.count, 6); ++k) {
        widths.push_back((k == 0 ? 120 : 88) * scale);
    }
    double running = 0;
    for (size_t k = 0; k < widths.size(); ++k) {
        running += widths[k] + (k > 0 ? 6 : 0);
        // Room for the "more" control and its gap is needed only while tiles remain after this
        // one, so the last tile may use that space.
        const double need = running + (int(k) + 1 < inputs.count ? inputs.moreWidth + 6 : 0);
        if (need > fit.room) {
            break;
        }
        fit.visible = int(k) + 1;
    }
    // Must come before the minimum of one tile below, which would otherwise read a width from an
    // empty list. Room and stacking are already set.
    if (inputs.count == 0) {
        return fit;
    }
    // One tile is shown even if none fits at full width.
    fit.visible = std::max(fit.visible, 1);
    fit.hidden = inputs.count - fit.visible;
    fit.tileWidths.assign(widths.begin(), widths.begin() + fit.visible);
    // A lone tile is narrowed to the room left after the reserve, but not below 48 and not above
    // its normal width: room 130 and reserve 46 give 84 instead of 120.
    if (fit.visible == 1) {
        fit.tileWidths[0] = std::min(widths[0], std::max(48.0, fit.room - reserve));
    }
    return fit;
}

}  // namespace verdane
