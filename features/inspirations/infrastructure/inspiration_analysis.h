#pragma once
// Analyses of one inspiration by the AI assistant, journaled like writes, and
// the discussions they open.
#include "core/json/json.h"
#include "core/network/ai_stream/ai_stream_event.h"
#include "features/inspirations/domain/inspiration_analysis_cancel.h"
#include "features/inspirations/domain/inspiration_entities.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class AiInvocations;
class InspirationReads;
class InspirationStore;

class InspirationAnalysis : public std::enable_shared_from_this<InspirationAnalysis> {
public:
    InspirationAnalysis(std::shared_ptr<InspirationStore> store, std::shared_ptr<InspirationReads> reads,
                        std::shared_ptr<AiInvocations> agents);

    QCoro::Task<> startAnalysis(InspirationRecord record, InspirationMetadata confirmed) const;
    // Runs the recorded analysis, handing every event to `onEvent`; ends when the stream does.
    QCoro::Task<> runAnalysis(QString id, std::function<void(const AiStreamEvent&)> onEvent,
                              std::shared_ptr<InspirationAnalysisCancel> cancel = nullptr) const;
    QCoro::Task<std::optional<InspirationDiscussion>> recoverAnalysis(QString id) const;
    QCoro::Task<> releaseRejectedAnalysis(QString id) const;
    QCoro::Task<Json> discussions(QString id, int page) const;
    QCoro::Task<InspirationDiscussion> discussion(QString id, QString conversationId) const;

private:
    // The bodies that run holding a journal key's lock.
    QCoro::Task<> startAnalysisHeld(QString key, InspirationRecord record, AiAgent agent) const;
    QCoro::Task<> runAnalysisHeld(QString id, QString key, std::function<void(const AiStreamEvent&)> onEvent,
                                  std::shared_ptr<InspirationAnalysisCancel> cancel) const;
    QCoro::Task<> releaseRejectedAnalysisHeld(QString id, QString key) const;

    std::shared_ptr<InspirationStore> store_;
    std::shared_ptr<InspirationReads> reads_;
    std::shared_ptr<AiInvocations> agents_;
};

}  // namespace verdane
