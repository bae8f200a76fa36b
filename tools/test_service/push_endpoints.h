#pragma once
// The push device records live in the "auth" document under "pushDevices", so
// that a logout, which ends sessions under the same lock, disables the devices
// those sessions registered and lists them in its answer.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace verdane::test_service {

// Disables the enabled devices registered by the sessions (their version
// raised by one) and answers their public records.
nlohmann::ordered_json disablePushDevicesOfSessions(nlohmann::ordered_json& authDocument,
                                                    const std::vector<std::string>& sessionIds);

}  // namespace verdane::test_service
