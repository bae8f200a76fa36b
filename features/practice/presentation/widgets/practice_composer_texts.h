#pragma once
// The composer's own texts in the view's language, and the words of its
// refusals and section headers.
#include "features/practice/application/practice_entry_composer_controller.h"

#include <QString>

class QWidget;

namespace verdane {

// "新增ziz记录" or, when appending, "追加ziz记录" (and their translations).
QString practiceComposerTitle(const QWidget* context, bool appending);
// The banner text of a refusal the save words itself.
QString practiceComposerNoticeText(const QWidget* context, const PracticeComposerNotice& notice);
// time + " 开放填写" / time + " 開放填寫" / "Available from " + time.
QString practiceOpensAtText(const QWidget* context, qint64 openingTime);

// A section's label and remove tooltip.
QString practiceActionSectionLabel(const QWidget* context, const QString& type);
QString practiceCommitmentSectionLabel(const QWidget* context);
QString practiceRemoveActionTooltip(const QWidget* context);
QString practiceRemoveCommitmentTooltip(const QWidget* context);
QString practiceToggleTooltip(const QWidget* context, bool expanded);

// "正面行为" for "POSITIVE", else "负面行为" (an action card offered to a commitment without its title).
QString practicePolarityName(const QWidget* context, const QString& type);
// "已选择 N 个" / "已選擇 N 個" / "Selected N".
QString practiceSelectedCountText(const QWidget* context, int count);

}  // namespace verdane
