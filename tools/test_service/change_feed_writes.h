#pragma once
// Client writes reach the change feed: after a write of a signed-in user
// succeeds, the domains it changed are appended to that user's log in
// "sync_changes" (see sync_change_feed_endpoints.cpp), as the online service
// tells its other devices.
#include "answer.h"
#include "service_context.h"
#include "service_request.h"

#include <string>
#include <vector>

namespace verdane::test_service {

// The change domains a write to `path` changes; empty for reads and for writes that change nothing kept.
std::vector<std::string> changedDomainsOf(const std::string& method, const std::string& path);

// Appends one change to the caller's log when `request` is a successful write that changes a domain.
void noteClientWrite(const ServiceRequest& request, const Answer& answer, ServiceContext& context);

}  // namespace verdane::test_service
