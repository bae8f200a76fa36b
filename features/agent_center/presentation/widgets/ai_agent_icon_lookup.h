#pragma once
#include "core/di/provider.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"

#include <QString>

#include <functional>
#include <map>

namespace verdane {

// The icons of agents named by code, for views that paint them without an
// AiAgentIcon each: follows every code it was asked for in the catalogue and
// calls `changed` when one of them looks different.
class AiAgentIconLookup {
public:
    AiAgentIconLookup(ProviderContainer& container, std::function<void()> changed);
    void follow(const QString& agentCode);
    // The icon of `agentCode` now (followed or not).
    AiAgentIconSource shown(const QString& agentCode) const;

private:
    struct Followed {
        AiAgentIconSource shown;
        ProviderSubscription subscription;
    };
    void resolve(const QString& agentCode);

    ProviderContainer& container_;
    std::function<void()> changed_;
    std::map<QString, Followed> followed_;
};

}  // namespace verdane
