#pragma once
// What the push settings page shows of the push registration. Holds no
// credential: the installation secret and the token stay in the protected store.
#include "core/json/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

struct PushState {
    bool busy = false;
    bool registered = false;
    bool enabled = false;
    bool permissionGranted = false;
    bool nativeReady = false;
    bool rejectedOperation = false;
    std::optional<QString> message;
    std::optional<Json> routes;
    std::vector<Json> devices;
};

}  // namespace verdane
