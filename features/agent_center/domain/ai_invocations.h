#pragma once
// What other features ask of the agent service about the paid requests they
// send themselves: how an invocation of a request id ended, and the answer
// stream of an inspiration's analysis. The agent service answers it, for one
// account.
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace verdane {

class AiEventStream;

class AiInvocations {
public:
    virtual ~AiInvocations() = default;

    virtual QCoro::Task<AiInvocation> getInvocationByRequestId(QString requestId) const = 0;
    virtual QCoro::Task<AiInvocationResult> getInvocationResultByRequestId(QString requestId) const = 0;
    // The answer streams; nothing is sent before the stream's first next().
    virtual std::shared_ptr<AiEventStream> streamInspiration(QString inspirationId, QString requestId,
                                                             qint64 version) const = 0;
};

}  // namespace verdane
