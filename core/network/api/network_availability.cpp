/*
 * Turns request outcomes into one online flag. A request is numbered at its start and carries the
 * number in its extra data, so its outcome can be placed against the newest request known to have
 * reached the server. The number guards only the way to offline: an answer, however old, sets the
 * flag to true.
 */
#include "core/network/api/network_availability.h"

#include "core/network/api/request_extra.h"

namespace verdane {

namespace {

// Empty when the request carries no readable number; the callers then skip the order comparison.
std::optional<qint64> orderOf(const HttpRequestOptions& request) {
    const QVariant order = request.extra.value(requestExtra::verdaneConnectivityOrder);
    bool ok = false;
    const qint64 number = order.toLongLong(&ok);
    return order.isValid() && ok ? std::optional<qint64>(number) : std::nullopt;
}

bool isConnectionFailure(HttpFailureKind kind) {
    return kind == HttpFailureKind::connectionError || kind == HttpFailureKind::connectionTimeout ||
           kind == HttpFailureKind::sendTimeout || kind == HttpFailureKind::receiveTimeout;
}

}  // namespace

void NetworkAvailability::started(HttpRequestOptions& request) {
    ++requestCounter_;
    request.extra.insert(requestExtra::verdaneConnectivityOrder, requestCounter_);
}

void NetworkAvailability::connected(const HttpRequestOptions& request) {
    const std::optional<qint64> order = orderOf(request);
    if (order && *order > highestConnectedOrder_) {
        highestConnectedOrder_ = *order;
    }
    setValue(true);
}

void NetworkAvailability::failed(const HttpClientException& failure) {
    // A failure with a response still proves that the server was reached, so an error answer
    // counts as online.
    if (failure.response()) {
        connected(failure.requestOptions());
        return;
    }
    if (!isConnectionFailure(failure.kind())) {
        return;
    }
    const std::optional<qint64> order = orderOf(failure.requestOptions());
    // With request 2 answered, a late timeout of request 1 is ignored (1 < 2), while a connection
    // failure of request 3, or of 2 itself, marks the client offline.
    if (order && *order < highestConnectedOrder_) {
        return;
    }
    setValue(false);
}

void NetworkAvailability::setValue(bool online) {
    if (state() != online) {
        setState(online);
    }
}

const Provider<NetworkAvailability> networkAvailabilityProvider{
    "networkAvailabilityProvider", [](Ref& ref) {
        auto availability = std::make_shared<NetworkAvailability>();
        ref.onDispose([weak = std::weak_ptr<NetworkAvailability>(availability)] {
            if (auto alive = weak.lock()) {
                alive->dispose();
            }
        });
        return availability;
    }};

}  // namespace verdane
