#pragma once
// The signed-in user's Tavix check-in documents, seeded on first use, for
// the endpoints that extend them.
#include "service_context.h"

#include <nlohmann/json.hpp>

#include <string>

namespace verdane::test_service {

// Seeds "tavix_checkins" and "tavix_checkin_records" for the user when new.
void seedTavixCheckins(ServiceContext& context, const std::string& user);

}  // namespace verdane::test_service
