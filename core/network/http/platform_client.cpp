/*
 * Wires the HTTP client to the Windows adapter, handing the adapter a factory so that each call to
 * it yields a new native exchange.
 */
#include "core/network/http/platform_client.h"

#include "core/network/windows_http/native_windows_http_exchange.h"
#include "core/network/windows_http/windows_http_adapter.h"

namespace verdane {

std::shared_ptr<HttpClient> createPlatformClient(HttpBaseOptions options) {
    auto adapter = std::make_shared<WindowsHttpAdapter>([] { return std::make_unique<NativeWindowsHttpExchange>(); });
    return std::make_shared<HttpClient>(std::move(options), std::move(adapter));
}

}  // namespace verdane
