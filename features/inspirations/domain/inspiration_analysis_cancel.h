#pragma once
// A listener's hold on a running analysis stream: cancelling it ends the
// stream and leaves the recorded analysis pending for a later recovery.
#include <functional>

namespace verdane {

class InspirationAnalysisCancel {
public:
    void cancel() {
        if (cancelled_) {
            return;
        }
        cancelled_ = true;
        if (onCancel_) {
            onCancel_();
        }
    }
    bool cancelled() const { return cancelled_; }
    void attach(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }

private:
    bool cancelled_ = false;
    std::function<void()> onCancel_;
};

}  // namespace verdane
