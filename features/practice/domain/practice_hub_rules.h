#pragma once
// The texts and choices of the practice hub: a plan's status and description,
// the rows of a plan's action dialog, the check before a start, the entry
// cards, the configuration subtitles and the labels of unconfirmed requests.
#include "core/json/json.h"
#include "features/practice/domain/practice_configuration.h"
#include "core/localization/app_localizations.h"
#include "features/practice/domain/practice_plan.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

// "进行中", "未开始", "本轮已结束", "已取消", or the status itself.
QString practicePlanStatusText(const AppLocalizations& texts, const QString& status);
// The status (with the correction note), after the round and over the seed
// count for a seed-cycle plan, after "旧版持续计划" for a legacy one.
QString practicePlanDescription(const AppLocalizations& texts, const PracticePlan& plan);

// The rows of a plan's action dialog, in order.
enum class PracticePlanAction { round, start, edit, cancel, repeat, stats };
struct PracticePlanActionRows {
    bool legacyNote = false;
    std::vector<PracticePlanAction> actions;
};
PracticePlanActionRows practicePlanActionRows(const PracticePlan& plan);

// The message that stops a start before any request, or none: the plan's
// daily times checked in its schedule mode ("ONCE" when it has none).
std::optional<QString> practicePlanStartCheck(const PracticePlan& plan);

// The title and subtitle of one entry of the history.
struct PracticeEntryCardTexts {
    QString title, subtitle;
};
PracticeEntryCardTexts practiceEntryCardTexts(const AppLocalizations& texts, const Json& entry);

// "内容版本 {p0}{p1}" with the version number and the archived mark.
QString practiceConfigurationSubtitle(const AppLocalizations& texts, const PracticeConfiguration& configuration);

// The option of one unconfirmed request: its body's name, "践行操作" for a
// body without one, "关系操作" for a request without a body.
QString practicePendingRequestLabel(const AppLocalizations& texts, const Json& record);

}  // namespace verdane
