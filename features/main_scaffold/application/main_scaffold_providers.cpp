#include "features/main_scaffold/application/main_scaffold_providers.h"

namespace verdane {

const Provider<StateController<int>> selectedIndexProvider =
    makeStateProvider<int>(QStringLiteral("selectedIndexProvider"), [](Ref&) { return 0; });

const Provider<StateController<std::optional<QSet<QString>>>> featureMenuVisibilityProvider =
    makeStateProvider<std::optional<QSet<QString>>>(QStringLiteral("featureMenuVisibilityProvider"),
                                                    [](Ref&) { return std::nullopt; });

const Provider<HomeSectionRefresh> homeSectionRefreshProvider{
    "homeSectionRefreshProvider", [](Ref&) { return std::make_shared<HomeSectionRefresh>(); }};

QSet<QString> visibleFeatureMenu(const std::optional<QSet<QString>>& known) {
    if (known) {
        return *known;
    }
    return {QStringLiteral("tavix"), QStringLiteral("agent-center"), QStringLiteral("daily-summary"),
            QStringLiteral("settings")};
}

}  // namespace verdane
