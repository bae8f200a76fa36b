#pragma once
// Whether the service is reachable, as request outcomes tell. Every request
// gets an order number; a connection failure of a request older than one that
// already reached the server changes nothing, so a late failure never marks
// the client offline after a newer request got through.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/network/http/http_client_exception.h"
#include "core/network/http/http_request_options.h"

namespace verdane {

class NetworkAvailability : public StateNotifier<bool> {
public:
    NetworkAvailability() : StateNotifier<bool>(true) {}

    bool value() const { return state(); }

    // Numbers the request (extra data `verdaneConnectivityOrder`).
    void started(HttpRequestOptions& request);
    // The server answered the request.
    void connected(const HttpRequestOptions& request);
    void failed(const HttpClientException& failure);

private:
    void setValue(bool online);

    qint64 requestCounter_ = 0;
    qint64 highestConnectedOrder_ = 0;
};

// One per container, disposed with it.
extern const Provider<NetworkAvailability> networkAvailabilityProvider;

}  // namespace verdane
