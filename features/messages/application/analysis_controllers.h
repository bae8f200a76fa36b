#pragma once
// The two AI analysis views' state: one invocation's result, and the
// automatic daily analysis preference with its save. Failures end in the
// state.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/messages/domain/analysis_entities.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace verdane {

class AnalysisClient;

struct AnalysisResultState {
    std::optional<AnalysisResult> result;
    std::exception_ptr failure;
};

class AnalysisResultController : public StateNotifier<AnalysisResultState> {
public:
    AnalysisResultController(std::shared_ptr<AnalysisClient> client, QString invocationId);
    QCoro::Task<> read();

private:
    std::shared_ptr<AnalysisClient> client_;
    QString invocationId_;
};

// One controller per invocation, kept while its view listens to it.
extern const ProviderFamily<AnalysisResultController, QString> analysisResultControllerProvider;

struct AnalysisPreferenceState {
    // The preference last read.
    std::optional<AnalysisPreference> preference;
    // The failure of the last read, which answered nothing.
    std::exception_ptr failure;
    bool saving = false;
    // The text of the last failed save.
    std::optional<QString> saveError;
};

class AnalysisPreferenceController : public StateNotifier<AnalysisPreferenceState> {
public:
    explicit AnalysisPreferenceController(std::shared_ptr<AnalysisClient> client);
    // A later read wins over an earlier one still on its way.
    QCoro::Task<> read();
    // Ignored while a save runs; the preference is read again around it.
    QCoro::Task<> save(bool enabled);

private:
    std::shared_ptr<AnalysisClient> client_;
    int reads_ = 0;
    OwnedTasks tasks_;
};

// The preference page's controller, kept while its page listens to it.
extern const Provider<AnalysisPreferenceController> analysisPreferenceControllerProvider;

}  // namespace verdane
