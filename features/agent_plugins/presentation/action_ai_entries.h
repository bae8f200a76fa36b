#pragma once
// What the agent plugins put into the action dialogs: the analysis card of
// the detail dialog, and the AI assist of the add dialog (consent, access
// checks, the draft request and its error texts).
#include "core/di/provider.h"
#include "core/localization/app_localizations.h"
#include "features/verdane/presentation/widgets/action_ai_hooks.h"

namespace verdane {

// "vudo家" with the agent's requirement chips; a tap opens the analysis.
QWidget* actionAnalysisEntry(ProviderContainer& container, const domain::ActionEntity& action, QWidget* parent);

QCoro::Task<ActionAiAssistOutcome> runActionAiAssist(QWidget* dialog, ProviderContainer& container, QString content);

// The error text of a failed draft: the app's exceptions as their feature
// text, other errors with the "AI 辅助填写失败: " prefix (or the server fallback).
QString actionAiAssistErrorText(const AppLocalizations& texts, std::exception_ptr error);

}  // namespace verdane
