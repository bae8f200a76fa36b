/*
 * Defines the scaffold's two pieces of state, a section index that starts at 0 and a feature menu
 * that starts as unknown, and resolves the latter to a concrete set.
 */
#include "features/main_scaffold/application/main_scaffold_providers.h"

namespace verdane {

const Provider<StateController<int>> selectedIndexProvider =
    makeStateProvider<int>(QStringLiteral("selectedIndexProvider"), [](Ref&) { return 0; });

const Provider<StateController<std::optional<QSet<QString>>>> scaffoldFeatureMenuProvider =
    makeStateProvider<std::optional<QSet<QString>>>(QStringLiteral("scaffoldFeatureMenuProvider"),
                                                    [](Ref&) { return std::nullopt; });

QSet<QString> visibleFeatureMenu(const std::optional<QSet<QString>>& known) {
    // Only nullopt falls through to the four ids; a known but empty set is returned empty.
    if (known) {
        return *known;
    }
    return {QStringLiteral("tavix"), QStringLiteral("agent-center"), QStringLiteral("daily-summary"),
            QStringLiteral("settings")};
}

}  // namespace verdane
