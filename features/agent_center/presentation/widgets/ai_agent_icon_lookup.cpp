/*
 * Caches the look of each followed agent code and reports when a catalogue update alters it. The
 * container is held by reference and must outlive the lookup.
 */
#include "features/agent_center/presentation/widgets/ai_agent_icon_lookup.h"

#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"

namespace verdane {

AiAgentIconLookup::AiAgentIconLookup(ProviderContainer& container, std::function<void()> changed)
    : container_(container), changed_(std::move(changed)) {}

void AiAgentIconLookup::follow(const QString& agentCode) {
    if (followed_.contains(agentCode)) {
        return;
    }
    // The entry exists before listening starts, so a notification finds a cached look to compare
    // with.
    Followed& followed = followed_[agentCode];
    followed.subscription = container_.listen(aiAgentProvider(agentCode), [this, agentCode] {
        const AiAgentIconSource before = shown(agentCode);
        resolve(agentCode);
        const AiAgentIconSource now = shown(agentCode);
        // An update that leaves key, colour and emoji alone is not reported. The cache is already
        // renewed here, so a callback that calls shown() gets the new look.
        if (before.iconKey != now.iconKey || before.iconColor != now.iconColor || before.emoji != now.emoji) {
            changed_();
        }
    });
    resolve(agentCode);
}

AiAgentIconSource AiAgentIconLookup::shown(const QString& agentCode) const {
    const auto found = followed_.find(agentCode);
    return found != followed_.end() ? found->second.shown
                                    : shownAiAgentIcon(&container_, AiAgentIconSource{.agentCode = agentCode});
}

void AiAgentIconLookup::resolve(const QString& agentCode) {
    followed_[agentCode].shown = shownAiAgentIcon(&container_, AiAgentIconSource{.agentCode = agentCode});
}

}  // namespace verdane
