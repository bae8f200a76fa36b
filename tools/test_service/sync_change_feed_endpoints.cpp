// The change feed: a per-user log of changes in the state document
// "sync_changes" = {userId: [[domain, ...], ...]}, one array of domain names
// per change, oldest first. The cursor is the number of changes seen. Client
// writes append their changes (change_feed_writes.h); tests may append one by
// writing the document with one more entry.
//   GET /api/sync/changes         -> the current cursor, nothing changed
//   GET /api/sync/wait?after=N    -> the domains of the changes after N; waits
//                                    (long poll) while there are none, up to
//                                    "sync_settings" {"waitMs"} (25 s unless set)
// A cursor beyond the log (the log was reset) answers resetRequired.
#include "endpoint_registry.h"
#include "envelope.h"
#include "session_user.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>
#include <string>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

std::size_t syncFeedLength(const ServiceContext& context, const std::string& userId) {
    const Json log = context.state.read("sync_changes");
    if (!log.is_object() || !log.contains(userId) || !log[userId].is_array()) {
        return 0;
    }
    return log[userId].size();
}

Json syncFeedDomainsAfter(const ServiceContext& context, const std::string& userId, std::size_t after) {
    const Json log = context.state.read("sync_changes");
    std::vector<std::string> domains;
    if (log.is_object() && log.contains(userId) && log[userId].is_array()) {
        const Json& changes = log[userId];
        for (std::size_t index = after; index < changes.size(); ++index) {
            for (const Json& domain : changes[index]) {
                if (domain.is_string() &&
                    std::find(domains.begin(), domains.end(), domain.get<std::string>()) == domains.end()) {
                    domains.push_back(domain.get<std::string>());
                }
            }
        }
    }
    return Json(domains);
}

int syncFeedWaitMs(const ServiceContext& context) {
    const Json settings = context.state.read("sync_settings");
    if (settings.is_object() && settings.contains("waitMs") && settings["waitMs"].is_number_integer()) {
        return settings["waitMs"].get<int>();
    }
    return 25000;
}

Json syncFeedAnswer(std::size_t cursor, bool resetRequired, Json domains) {
    return Json{{"cursor", std::to_string(cursor)}, {"resetRequired", resetRequired}, {"changedDomains", domains}};
}

Answer syncChanges(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    return envelopeAnswer(syncFeedAnswer(syncFeedLength(context, *user), false, Json::array()));
}

Answer syncWait(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const std::string after = request.param("after");
    if (after.empty() || after.size() > 19 || !std::all_of(after.begin(), after.end(), ::isdigit)) {
        return envelopeFailure(400, "游标无效", "SYNC_CURSOR_INVALID");
    }
    const std::size_t cursor = std::stoull(after);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(syncFeedWaitMs(context));
    for (;;) {
        const std::size_t length = syncFeedLength(context, *user);
        if (cursor > length) {
            return envelopeAnswer(syncFeedAnswer(length, true, Json::array()));
        }
        if (cursor < length) {
            return envelopeAnswer(syncFeedAnswer(length, false, syncFeedDomainsAfter(context, *user, cursor)));
        }
        if (std::chrono::steady_clock::now() >= deadline || !context.interruption.sleepFor(20)) {
            return envelopeAnswer(syncFeedAnswer(length, false, Json::array()));
        }
    }
}

const EndpointRegistration syncChangeFeedEndpoints{
    {"GET", "/api/sync/changes", syncChanges},
    {"GET", "/api/sync/wait", syncWait},
};

}  // namespace
}  // namespace verdane::test_service
