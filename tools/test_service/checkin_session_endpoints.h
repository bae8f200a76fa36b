#pragma once
// What the Tavix record read needs of the check-in sessions: a record's AI
// feedback moves on by one step each time the record is read.
#include "service_context.h"

#include <string>

namespace verdane::test_service {

void advanceCheckinFeedback(ServiceContext& context, const std::string& user, const std::string& recordId);

}  // namespace verdane::test_service
