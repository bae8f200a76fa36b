#pragma once
// Whether the service answers, as the home page needs it: its photo prefetch
// waits while offline and starts again when the service is back.
#include <QObject>

#include <functional>

namespace verdane {

class ProviderContainer;

bool verdaneServiceReachable(ProviderContainer& container);

// Calls `back` each time the service becomes reachable again, until `context` is destroyed.
void whenVerdaneServiceIsBack(ProviderContainer& container, QObject* context, std::function<void()> back);

}  // namespace verdane
