#pragma once
// Which failed API requests the retry step repeats.
#include "core/network/http/http_client_exception.h"

namespace verdane {

// Never with `disableRetry` true, only GET, HEAD and OPTIONS, then the retry
// step's default rule.
bool shouldRetryApiRequest(const HttpClientException& failure, int attempt);

}  // namespace verdane
