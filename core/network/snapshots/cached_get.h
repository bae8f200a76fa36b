#pragma once
// The bounded read: one GET with 10-second send and receive timeouts, a hard
// 10-second deadline for the whole answer, and never retried. At the deadline
// the read fails with a receive timeout that the diagnostics and the network
// availability tracker both see, and the request under way is cancelled.
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_client.h"
#include "core/network/http/http_options.h"
#include "core/utils/one_shot_timers.h"
#include <QCoroTask>
#include <chrono>
#include <memory>

namespace verdane {

inline constexpr std::chrono::seconds kCachedReadTimeout{10};
inline const QString kCachedReadDeadlineMessage = QStringLiteral("Read deadline exceeded; local data retained");
inline const QString kCachedReadDeadlineReason = QStringLiteral("CACHED_READ_DEADLINE");

// `limit` is the timeouts and the deadline: 10 s; `timers` run the deadline
// (the event loop's unless given; tests pass a clock they move).
QCoro::Task<HttpResponse> cachedGet(std::shared_ptr<HttpClient> client, QString path, HttpOptions options = {},
                                    QueryParameters query = {}, std::shared_ptr<CancelToken> cancelToken = {},
                                    std::chrono::milliseconds limit = kCachedReadTimeout,
                                    std::shared_ptr<OneShotTimers> timers = {});

}  // namespace verdane
