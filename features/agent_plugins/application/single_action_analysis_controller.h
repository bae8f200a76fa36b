#pragma once
// The analysis of one action as its dialog shows it: the cached text first;
// else a newly requested analysis, streamed piece by piece and stored once
// complete. A stream that ends without text, and a cache that cannot be read,
// end in the error state (nothing is stored, nothing is requested). A retry
// goes through the cache and the scenario journal again, so an unsettled
// request is settled by its id instead of being paid twice.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class AgentTextStream;

struct SingleActionAnalysisState {
    QString text;
    bool loading = true;
    bool complete = false;
    std::optional<QString> error;
    // A new token for each newly requested analysis; none for a cached one.
    std::optional<QString> readAloudToken;
    // Pieces arrived since the last state: the view follows the end.
    qint64 pieces = 0;
};

class SingleActionAnalysisController : public StateNotifier<SingleActionAnalysisState> {
public:
    SingleActionAnalysisController(ProviderContainer& container, QString actionId);
    ~SingleActionAnalysisController() override;
    void dispose() override;

    QCoro::Task<> load();
    QCoro::Task<> retry();
    // The local id of the action's cached analysis.
    QString localId() const { return QStringLiteral("single_") + actionId_; }

private:
    void refreshBalance();

    ProviderContainer& container_;
    QString actionId_;
    std::shared_ptr<AgentTextStream> stream_;
    qint64 attempt_ = 0;
    bool disposed_ = false;
};

}  // namespace verdane
