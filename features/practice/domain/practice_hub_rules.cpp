/*
 * Turns plans, entries, configurations and unconfirmed request records into the words and action
 * rows of the practice hub. Nothing is kept between calls: a function reads its argument through
 * the model getters or the practice_json readers and builds its result afresh. A plan's
 * description starts from its status text and then branches on the standard mode, which also
 * steers the action rows. The readers throw on a field of the wrong type, and nothing here catches
 * that.
 */
#include "features/practice/domain/practice_hub_rules.h"

#include "core/localization/feature_text.h"
#include "core/messages/feature_message.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_schedule_rules.h"

namespace verdane {
namespace {

// The literals are UTF-8 and go to pick in the order simplified, traditional, English; swapping
// two of them would compile and show the wrong language.
QString hubText(const AppLocalizations& texts, const char* simplified, const char* traditional,
                const char* english) {
    return texts.pick(QString::fromUtf8(simplified), QString::fromUtf8(traditional), QString::fromUtf8(english));
}

bool hubStatusIn(const PracticePlan& plan, std::initializer_list<const char*> statuses) {
    const QString status = plan.status();
    for (const char* s : statuses) {
        if (status == QLatin1String(s)) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString practicePlanStatusText(const AppLocalizations& texts, const QString& status) {
    if (status == QLatin1String("ACTIVE")) {
        return featureText(texts, QStringLiteral("进行中"));
    }
    if (status == QLatin1String("DRAFT")) {
        return featureText(texts, QStringLiteral("未开始"));
    }
    if (status == QLatin1String("COMPLETED")) {
        return featureText(texts, QStringLiteral("本轮已结束"));
    }
    if (status == QLatin1String("CANCELED")) {
        return featureText(texts, QStringLiteral("已取消"));
    }
    // A status outside these four is shown as it came, so it stays visible instead of turning
    // blank.
    return status;
}

QString practicePlanDescription(const AppLocalizations& texts, const PracticePlan& plan) {
    QString status = practicePlanStatusText(texts, plan.status());
    // allItemsCompleted is optional and an empty optional does not equal false, so only a stored
    // false adds the note. executionEnded is asked as well because its own field can say false
    // while the status is COMPLETED.
    if (plan.executionEnded() && plan.status() == QLatin1String("COMPLETED") && plan.allItemsCompleted() == false) {
        status += QStringLiteral(" · ") + featureText(texts, QStringLiteral("历史记录已更正"));
    }
    const std::optional<QString> mode = plan.standardMode();
    // A custom plan has no mode, and an empty optional equals neither text below, so it falls
    // through to the bare status.
    if (mode == QLatin1String("SEED_CYCLE")) {
        const QString round = QString::number(plan.roundNo().value_or(1));
        const std::vector<PracticeOccurrence> steps = plan.steps();
        int done = 0;
        for (const PracticeOccurrence& step : steps) {
            // The id of the completing entry is the one sign of a finished step; no status of the
            // step is looked at.
            done += step.completedEntryId() ? 1 : 0;
        }
        const QString d = QString::number(done);
        const QString t = QString::number(steps.size());
        const QString label = texts.pick(QStringLiteral("第 ") + round + QStringLiteral(" 轮"),
                                         QStringLiteral("第 ") + round + QStringLiteral(" 輪"),
                                         QStringLiteral("Round ") + round);
        const QString seeds = texts.pick(QStringLiteral("已完成 ") + d + QStringLiteral(" / ") + t + QStringLiteral(" 个种子"),
                                         QStringLiteral("已完成 ") + d + QStringLiteral(" / ") + t + QStringLiteral(" 個種子"),
                                         d + QStringLiteral(" of ") + t + QStringLiteral(" seeds completed"));
        // For example, roundNo 2 with one of three steps completed reads "Round 2 · " and the
        // status, then "1 of 3 seeds completed" on a second line.
        return label + QStringLiteral(" · ") + status + QLatin1Char('\n') + seeds;
    }
    if (mode == QLatin1String("LEGACY_CONTINUOUS")) {
        return hubText(texts, "旧版持续计划", "舊版持續計劃", "Legacy repeating plan") + QStringLiteral(" · ") + status;
    }
    return status;
}

// The order of the pushes is the order of the rows. A seed-cycle plan in DRAFT gets round, start,
// edit, cancel, stats; a custom plan in COMPLETED gets repeat, stats. A status that none of the
// checks knows still gets stats.
PracticePlanActionRows practicePlanActionRows(const PracticePlan& plan) {
    PracticePlanActionRows rows;
    const std::optional<QString> mode = plan.standardMode();
    rows.legacyNote = mode == QLatin1String("LEGACY_CONTINUOUS");
    const bool seedCycle = mode == QLatin1String("SEED_CYCLE");
    if (seedCycle) {
        rows.actions.push_back(PracticePlanAction::round);
    }
    if (hubStatusIn(plan, {"DRAFT"})) {
        rows.actions.push_back(PracticePlanAction::start);
    }
    if (hubStatusIn(plan, {"ACTIVE", "DRAFT"})) {
        rows.actions.push_back(PracticePlanAction::edit);
        rows.actions.push_back(PracticePlanAction::cancel);
    }
    // An ended seed-cycle plan gets no repeat row; it has the round row pushed above instead.
    if (hubStatusIn(plan, {"COMPLETED", "CANCELED"}) && !seedCycle) {
        rows.actions.push_back(PracticePlanAction::repeat);
    }
    rows.actions.push_back(PracticePlanAction::stats);
    return rows;
}

std::optional<QString> practicePlanStartCheck(const PracticePlan& plan) {
    // scheduleMode is a field of its own, read from the raw JSON, and must not be mixed up with
    // standardMode. A plan without times hands an empty list to validateTimes, which then decides
    // that case too.
    const QString mode =
        practice_json::optionalText(plan.json(), "scheduleMode").value_or(QStringLiteral("ONCE"));
    return PracticeScheduleRules::validateTimes(plan.scheduledAt(), mode);
}

PracticeEntryCardTexts practiceEntryCardTexts(const AppLocalizations& texts, const Json& entry) {
    PracticeEntryCardTexts card;
    const auto item = entry.find("item");
    if (item != entry.end() && item->is_object()) {
        card.title = practice_json::textForm(*item, "name")
                         .value_or(hubText(texts, "践行记录", "踐行記錄", "Practice records"));
    } else {
        // Without an item object the title is made of counts, and a key that is missing or not a
        // list counts as 0: two actions and no commitments give p0 = 2 and p1 = 0.
        const auto lengthOf = [&entry](const char* key) {
            const auto list = entry.find(key);
            return list != entry.end() && list->is_array() ? qint64(list->size()) : qint64(0);
        };
        card.title = featureMessage(texts, QStringLiteral("{p0} 条行为 · {p1} 条承诺"),
                                    {lengthOf("actions"), lengthOf("commitments")});
    }
    if (const std::optional<qint64> createdAt = practice_json::optionalInteger(entry, "createdAt")) {
        card.subtitle = PracticeScheduleRules::dateKey(*createdAt);
    }
    // Both marks can apply to one entry; the void mark then comes before the sync mark.
    if (practice_json::optionalText(entry, "status") == QStringLiteral("VOID")) {
        card.subtitle += hubText(texts, " · 已作废", " · 已作廢", " · void");
    }
    if (practice_json::optionalBool(entry, "localPending").value_or(false)) {
        card.subtitle += hubText(texts, " · 待同步", " · 待同步", " · awaiting sync");
    }
    return card;
}

QString practiceConfigurationSubtitle(const AppLocalizations& texts, const PracticeConfiguration& configuration) {
    // The mark brings its own separator because {p0} and {p1} stand side by side in the message.
    const QString archived = configuration.archived()
                                 ? hubText(texts, " · 已归档", " · 已歸檔", " · archived")
                                 : QString();
    // textForm takes the version as a number or a text, so 3 and "3" look the same.
    return featureMessage(texts, QStringLiteral("内容版本 {p0}{p1}"),
                          {practice_json::textForm(configuration.toJson(), "currentVersionNo").value_or(QString()), archived});
}

QString practicePendingRequestLabel(const AppLocalizations& texts, const Json& record) {
    const auto body = record.find("body");
    if (body != record.end() && body->is_object()) {
        return practice_json::textForm(*body, "name").value_or(hubText(texts, "践行操作", "踐行操作", "Practice actions"));
    }
    return hubText(texts, "关系操作", "關係操作", "Link changes");
}

}  // namespace verdane
