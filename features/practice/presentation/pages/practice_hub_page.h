#pragma once
// The settings hub of one practice type: the user's plans with every plan
// action (start, edit, cancel, round, another round, statistics), shortcuts
// to the statistics and reminders, the seed learning list (standard), the
// item configurations with their imports (custom), the entry history and
// the unconfirmed requests (practiceHubPage gives the practice home page of
// the type outside the settings mode). It keeps nothing of its own but a
// busy flag and the last error.
#include "features/practice/domain/practice_configuration.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_type.h"
#include "features/practice/presentation/widgets/practice_page_parts.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace verdane {

class ProviderContainer;

class PracticeHubPage : public PracticeColumnPage {
    Q_OBJECT
public:
    PracticeHubPage(ProviderContainer& container, PracticeType type, QWidget* parent = nullptr);

    bool busy() const { return busy_; }
    std::exception_ptr lastError() const { return error_; }
    QCoro::Task<> refresh();
    // Runs one action under the busy flag and shows its failure.
    QCoro::Task<> execute(std::function<QCoro::Task<>()> action);
    QCoro::Task<> planActions(PracticePlan plan);
    QCoro::Task<> startPlan(PracticePlan plan);
    QCoro::Task<> cancelPlan(PracticePlan plan);
    QCoro::Task<> configurationActions(PracticeConfiguration configuration);
    QCoro::Task<> importConfiguration(QString source);
    QCoro::Task<> pendingRequests();

protected:
    void render() override;
    QCoro::Task<> refreshPage() override;

private:
    QCoro::Task<> openRound(PracticePlan plan);
    QCoro::Task<> openEditor(std::optional<PracticePlan> plan);
    QCoro::Task<> openStats(PracticePlan plan);
    void renderConfigurations();
    // Renders once on the next turn of the event loop, however often it is asked.
    void queueRender();
    void addEntryHistory();

    ProviderContainer& container_;
    PracticeType type_;
    bool busy_ = false;
    std::exception_ptr error_;
    std::vector<std::shared_ptr<void>> subscriptions_;
    bool renderQueued_ = false;
};

// The pasted JSON or the https link of an import, or none when cancelled.
QCoro::Task<std::optional<QString>> askPracticeImportText(QWidget* context, QString source);

// The whole import of one source ("json", "file" or "url"): asks for the
// text, the file or the link, checks it and sends it.
QCoro::Task<> importPracticeConfiguration(QWidget* context, ProviderContainer& container, QString source);

}  // namespace verdane
