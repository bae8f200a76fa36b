/*
 * Supplies the fallback values of the two hooks: a builder that answers null, so there is no
 * analysis entry, and an empty function, which callers must test before calling.
 */
#include "features/verdane/presentation/widgets/action_ai_hooks.h"

namespace verdane {

const Provider<ActionAnalysisEntryBuilder> actionAnalysisEntryProvider{
    "actionAnalysisEntryProvider", [](Ref&) {
        return std::make_shared<ActionAnalysisEntryBuilder>(
            [](ProviderContainer&, const domain::ActionEntity&, QWidget*) -> QWidget* { return nullptr; });
    }};

const Provider<ActionAiAssist> actionAiAssistProvider{"actionAiAssistProvider",
                                                      [](Ref&) { return std::make_shared<ActionAiAssist>(); }};

}  // namespace verdane
