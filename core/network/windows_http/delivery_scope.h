#pragma once
// The call in which a receive port delivers a message. An exchange whose
// answer completes the request that owns it is let go inside its own
// callback, so it is never deleted there: inside a delivery it is deleted
// once the outermost delivery of the thread has returned, which needs no
// further turn of the event loop (and so no wake-up of the thread);
// elsewhere it is deleted from the event loop.
#include <functional>
#include <vector>

namespace verdane {

class DeliveryScope {
public:
    DeliveryScope();
    // The outermost scope runs the deletions deferred while it was open.
    ~DeliveryScope();
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

    // Runs `deletion` once no callback of what it deletes can still be running.
    static void deleteLater(std::function<void()> deletion);
};

}  // namespace verdane
