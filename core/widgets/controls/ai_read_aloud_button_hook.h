#pragma once
// Where the AI-generated notice gets its read-aloud button: none by default;
// the read-aloud feature fills it in.
#include "core/di/provider.h"
#include "core/widgets/controls/ai_generated_notice.h"

namespace verdane {

extern const Provider<AiGeneratedNotice::ReadAloudButtonFactory> aiReadAloudButtonFactoryProvider;

}  // namespace verdane
