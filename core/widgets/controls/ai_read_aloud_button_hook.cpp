/*
 * Defaults to an empty factory, with which a notice shows its label and no button.
 */
#include "core/widgets/controls/ai_read_aloud_button_hook.h"

namespace verdane {

const Provider<AiGeneratedNotice::ReadAloudButtonFactory> aiReadAloudButtonFactoryProvider{
    "aiReadAloudButtonFactoryProvider",
    [](Ref&) { return std::make_shared<AiGeneratedNotice::ReadAloudButtonFactory>(); }};

}  // namespace verdane
