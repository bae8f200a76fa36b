/*
 * Turns a plan, its steps and the entries into the sentence, tile texts and tap targets of a round
 * of seed steps. The status sentence looks at the whole plan, while a tile takes two calls: the
 * search for a step's locally pending entry, whose result is then passed to the step state.
 * Nothing here keeps state or reads the clock; `now` comes in as milliseconds, so one value can
 * serve the sentence and all tiles of a page.
 */
#include "features/practice/domain/practice_seed_cycle_rules.h"

#include "core/localization/feature_text.h"
#include "features/practice/domain/practice_home_rules.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_time.h"

namespace verdane {
namespace {

QString cycleText(const AppLocalizations& texts, const char* simplified, const char* traditional,
                  const char* english) {
    return texts.pick(QString::fromUtf8(simplified), QString::fromUtf8(traditional), QString::fromUtf8(english));
}

}  // namespace

SeedCycleStatusSentence seedCycleStatusSentence(const AppLocalizations& texts, const PracticePlan& plan, qint64 now) {
    SeedCycleStatusSentence result;
    const std::vector<PracticeOccurrence> steps = plan.steps();
    bool stepsMissed = false;
    // A step counts as missed when it has no completed entry and its time lies strictly before
    // `now`. A step due exactly at `now`, or one without a time, does not count.
    for (const PracticeOccurrence& step : steps) {
        const std::optional<qint64> at = step.scheduledAt();
        stepsMissed = stepsMissed || (!step.completedEntryId() && at && *at < now);
    }
    // The order of the cases decides: a cancelled or ended plan says so even when steps were
    // missed, and a plan without steps has nothing to miss, so the request to fill gaps appears in
    // a running round alone.
    if (plan.status() == QLatin1String("CANCELED")) {
        result.sentence = featureText(texts, QStringLiteral("已取消"));
    } else if (plan.executionEnded()) {
        result.sentence = featureText(texts, QStringLiteral("本轮已结束"));
    } else if (steps.empty()) {
        result.sentence = cycleText(texts, "开始后将安排十次践行，每次的种子和时间都会保留。",
                                    "開始後將安排十次踐行，每次的種子和時間都會保留。",
                                    "Starting the plan schedules ten sessions, each with its own fixed seed and time.");
    } else if (stepsMissed) {
        result.sentence = cycleText(texts, "还有漏记待补齐，完成后本轮才会结束。", "還有漏記待補齊，完成後本輪才會結束。",
                                    "Some sessions are still waiting for a record. Complete them to finish this round.");
    } else {
        result.sentence = cycleText(
            texts, "每轮依次践行十个种子，每次安排一个。十个种子各完成一次才结束本轮；漏记可以补，种子不会顺延或更换。",
            "每輪依次踐行十個種子，每次安排一個。十個種子各完成一次才結束本輪；漏記可以補，種子不會順延或更換。",
            "Practise all ten seeds in order, one per session. The round ends when each seed is completed once. "
            "Missed sessions stay available with their original seed.");
    }
    // Independent of the sentence chosen above: the plan was completed and has ended, yet its
    // items no longer all count as completed.
    if (plan.executionEnded() && plan.allItemsCompleted() == false && plan.status() == QLatin1String("COMPLETED")) {
        result.correctedNote = cycleText(texts, "历史记录已更正，本轮保持结束，不影响下一轮。",
                                         "歷史記錄已更正，本輪保持結束，不影響下一輪。",
                                         "Historical records were corrected. This round remains ended and the next "
                                         "round is unaffected.");
    }
    return result;
}

std::optional<Json> seedCycleStepPendingEntry(const std::vector<Json>& entries, const PracticeOccurrence& step) {
    for (const Json& entry : entries) {
        // A missing "localPending" counts as false, and an entry without an "occurrenceId" matches
        // no step. An entry without a "status" still passes the VOID test.
        if (practice_json::optionalBool(entry, "localPending").value_or(false) &&
            practice_json::optionalText(entry, "status") != QStringLiteral("VOID") &&
            practice_json::optionalText(entry, "occurrenceId") == step.id()) {
            return entry;
        }
    }
    return std::nullopt;
}

SeedCycleStepState seedCycleStepState(const AppLocalizations& texts, const PracticeOccurrence& step, bool roundEnded,
                                      const std::optional<Json>& pendingEntry, qint64 now) {
    SeedCycleStepState state;
    // The pending entry's id goes first, so a tap opens the local version; the step's own
    // completed entry is the fallback.
    state.entryId = pendingEntry ? practice_json::optionalText(*pendingEntry, "entryId") : std::nullopt;
    if (!state.entryId) {
        state.entryId = step.completedEntryId();
    }
    const bool open = practiceOccurrenceOpen(step, now);
    const bool late = practiceOccurrenceOverdue(step, now);
    // Tests the entry itself and not `state.entryId`, so a pending entry shows as waiting for sync
    // even if it carries no id.
    if (pendingEntry) {
        state.status = featureText(texts, QStringLiteral("已记录 · 待同步"));
    } else if (state.entryId) {
        state.status = featureText(texts, QStringLiteral("已记录"));
    } else if (roundEnded) {
        state.status = featureText(texts, QStringLiteral("本轮已结束"));
    } else if (open && late) {
        state.status = featureText(texts, QStringLiteral("错过按时窗口 · 仍可补记"));
    } else if (open) {
        state.status = featureText(texts, QStringLiteral("等待记录"));
    } else {
        // 900'000 ms is 15 minutes: a step scheduled for 07:30 is announced as available from
        // 07:15.
        const QString at = practiceTime(texts, *step.scheduledAt() - 900'000);
        state.status = texts.pick(at + QStringLiteral(" 开放填写"), at + QStringLiteral(" 開放填寫"),
                                  QStringLiteral("Available from ") + at);
    }
    // An existing entry can be opened even after the round has ended. A step that is not open yet,
    // or was left unrecorded in an ended round, keeps the default tap, `learning`.
    if (state.entryId) {
        state.tap = SeedCycleStepState::Tap::openEntry;
    } else if (!roundEnded && open) {
        state.tap = SeedCycleStepState::Tap::record;
    }
    return state;
}

}  // namespace verdane
