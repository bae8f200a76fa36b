#pragma once
// The submit button of a form dialog is made before the dialog that owns
// the actions behind it; these hooks are filled in by the dialog once it exists.
#include "core/widgets/feedback/app_form_feedback.h"

#include <functional>
#include <memory>

namespace verdane {

struct GoalFormHooks : std::enable_shared_from_this<GoalFormHooks> {
    std::function<void()> onSubmit;
    std::function<void()> onShowMissing;

    AppFormSubmitButton::Params buttonParams() {
        std::weak_ptr<GoalFormHooks> hooks = weak_from_this();
        AppFormSubmitButton::Params params;
        params.onSubmit = [hooks] {
            if (auto held = hooks.lock(); held && held->onSubmit) {
                held->onSubmit();
            }
        };
        params.onShowMissing = [hooks] {
            if (auto held = hooks.lock(); held && held->onShowMissing) {
                held->onShowMissing();
            }
        };
        return params;
    }
};

}  // namespace verdane
