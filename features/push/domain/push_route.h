#pragma once
// Which of the service's delivery routes this installation's native push side
// can use. Every refusal is a UserApiException with only a message, which the
// push manager shows as its state's message.
#include "core/json/json.h"

#include <QString>

namespace verdane {

// The one route object of `routes` that fits `status` (the native status map)
// on `platform`; throws UserApiException otherwise.
Json selectPushRoute(const Json& status, const QString& platform, const Json& routes);

}  // namespace verdane
