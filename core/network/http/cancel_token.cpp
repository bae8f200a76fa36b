/*
 * Records the first cancellation and its reason, then signals it to listeners.
 */
#include "core/network/http/cancel_token.h"

namespace verdane {

void CancelToken::cancel(QString reason) {
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    reason_ = std::move(reason);
    Q_EMIT cancelled();
}

}  // namespace verdane
