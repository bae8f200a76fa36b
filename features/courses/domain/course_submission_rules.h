#pragma once
// How a submission and the comparison of two submissions read: the status
// text, the published-grade timeline, which fields changed and how a compared
// value is written.
#include "core/json/json.h"

#include <QSet>
#include <QStringList>
#include <QString>

namespace verdane {

class AppLocalizations;

// The Simplified-Chinese source text of a submission "status"; a value outside
// the known ones comes back as it is.
QString courseSubmissionStatusSource(const QString& status);

// The timeline rows to list: every entry that is not "DRAFT", in order, and
// none at all when the timeline has fewer than two entries.
Json courseGradeTimelineRows(const Json& timeline);

// The title of one attempt: the names that are not blank, then the attempt,
// "第一周心得 · 2026 春季 · 第 2 次"; a blank name leaves no empty part
// between separators ("第一周心得 · 第 2 次", "第 2 次").
QString courseAttemptTitle(const AppLocalizations& texts, const QStringList& names, const QString& attempt);

// A side of a comparison can be shown in full with a text "status" and an object "formSnapshot".
bool comparisonSideShowsInFull(const Json& side);

// The "fieldKey" texts of the entries whose "changed" is true.
QSet<QString> comparisonChangedKeys(const Json& fields);

// A compared value as text: "未填写" for none, "是"/"否", a list joined by "、"
// (Chinese locales) or ", ", anything else in its text form.
QString comparisonValueText(const AppLocalizations& texts, const Json& value);

}  // namespace verdane
