#pragma once
// The client failure a transport error becomes: its kind by code and stage,
// the error carried for the diagnostics, and a fixed message.
#include "core/network/http/http_client_exception.h"
#include "core/network/windows_http/windows_http_error.h"

namespace verdane {

HttpFailureKind windowsHttpFailureKind(const WindowsHttpError& error);

// Message: "Windows HTTPS request failed (" + code + ", " + stage + ").".
HttpClientException windowsHttpFailure(const WindowsHttpError& error, HttpRequestOptions requestOptions);

// A WindowsHttpError converted; any other error unchanged.
std::exception_ptr convertedTransportError(std::exception_ptr error, const HttpRequestOptions& requestOptions);

}  // namespace verdane
