#pragma once
// Cancels one check or one download: sets the flag that every loop tests
// before its next step, then aborts the running exchange through `onCancel`.
// Never reset; the next operation takes a new one.
#include <functional>

namespace verdane {

class UpdateCancellation {
public:
    bool cancelled() const { return cancelled_; }
    void cancel() {
        cancelled_ = true;
        if (onCancel) {
            std::function<void()> action = onCancel;
            action();
        }
    }

    std::function<void()> onCancel;

private:
    bool cancelled_ = false;
};

}  // namespace verdane
