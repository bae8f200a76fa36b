#pragma once
// What the action dialogs offer of the AI agents, which live above this
// feature: the single-action analysis entry of the detail dialog and the AI
// draft of the add dialog. Both are empty here; the agent plugins fill them in.
#include "core/di/provider.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace verdane {

// The card that opens the analysis of the action, or null for none.
using ActionAnalysisEntryBuilder =
    std::function<QWidget*(ProviderContainer&, const domain::ActionEntity&, QWidget* parent)>;
extern const Provider<ActionAnalysisEntryBuilder> actionAnalysisEntryProvider;

// The AI draft of an action from its content.
struct ActionAiDraft {
    QString title;
    QString description;
    // "POSITIVE" or "NEGATIVE".
    QString type;
    std::optional<qint64> actionRank;
    QList<qint64> seedIds;
    QStringList customSeedIds;
    QStringList goalIds;
    QString seedPartner;
    QString warning;
};

// What an AI assist ended with: the draft, an error text to show, or neither
// (stopped: consent refused, or a check that showed its own message).
struct ActionAiAssistOutcome {
    std::optional<ActionAiDraft> draft;
    std::optional<QString> error;
};

// Empty: the add dialog offers no AI assist.
using ActionAiAssist = std::function<QCoro::Task<ActionAiAssistOutcome>(QWidget* dialog, ProviderContainer&, QString content)>;
extern const Provider<ActionAiAssist> actionAiAssistProvider;

}  // namespace verdane
