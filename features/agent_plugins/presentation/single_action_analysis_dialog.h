#pragma once
// The streamed analysis of one action by the scenario agent: the agent banner
// with its price, the text as it arrives (copy, AI notice with read-aloud),
// the error view with retry, and "确定". Closing it stops the stream; the
// paid request stays in the journal and is settled at the next opening.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace verdane {

class SingleActionAnalysisController;

class SingleActionAnalysisDialog : public QWidget {
    Q_OBJECT
public:
    SingleActionAnalysisDialog(ProviderContainer& container, domain::ActionEntity action, AiAgent agent,
                               QWidget* parent = nullptr);
    ~SingleActionAnalysisDialog() override;
    SingleActionAnalysisController* controller() const { return controller_.get(); }
    // "error", "loading" or "text".
    QString shownKind() const { return kind_; }

private:
    void render();

    ProviderContainer& container_;
    std::shared_ptr<SingleActionAnalysisController> controller_;
    QVBoxLayout* contentColumn_ = nullptr;
    QWidget* content_ = nullptr;
    QString kind_;
    QScrollArea* scroll_ = nullptr;
    OwnedTasks tasks_;
};

// The dialog frame around a new analysis view, sized to the window it is shown in.
QWidget* makeSingleActionAnalysisFrame(ProviderContainer& container, domain::ActionEntity action, AiAgent agent);

// Opens the analysis of the action after the access checks of the agent
// "single-action-analysis"; nothing when a check refused or the context is gone.
QCoro::Task<> showSingleActionAnalysis(QWidget* context, ProviderContainer& container, domain::ActionEntity action);

}  // namespace verdane
