#pragma once
// The factory of every HTTP client that reaches the service, the media host or
// the update host: each one runs over the HTTPS adapter with native exchanges.
#include "core/network/http/http_client.h"
#include "core/network/http/http_options.h"

#include <memory>

namespace verdane {

// Installs no interceptors.
std::shared_ptr<HttpClient> createPlatformClient(HttpBaseOptions options = {});

}  // namespace verdane
