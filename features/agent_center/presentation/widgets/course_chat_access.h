#pragma once
// Whether a course assistant can be talked to now, in one line, and the check
// of a quote before a message goes out.
#include "core/localization/app_localizations.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>
#include <QString>

class QWidget;

namespace verdane {

// "当前可使用", "可使用至：<time>", "尚未开放：<time>" (or "—"), or why chatting is closed.
// Times are local: the locale's compact date, a blank, and "HH:mm".
QString courseChatAccessText(const AppLocalizations& texts, const AiAgent& agent);

// True at once when the quote's balance suffices; else shows the
// insufficient-points dialog (not waited for) and answers false.
QCoro::Task<bool> confirmCourseChatQuote(QWidget* context, CourseChatQuote quote);

}  // namespace verdane
