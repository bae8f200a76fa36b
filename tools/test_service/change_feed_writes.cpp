/*
 * Maps a client write to the change domains it touches and appends them to the caller's log.
 * noteClientWrite asks changedDomainsOf first, then looks at the answer and the session, and opens
 * the "sync_changes" document only when all three agree. The mapping itself depends on method and
 * path alone.
 */
#include "change_feed_writes.h"

#include "session_user.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

struct DomainRoute {
    std::string_view prefix;
    std::vector<std::string> domains;
};

// The first route whose prefix the path starts with decides.
const std::vector<DomainRoute>& domainRoutes() {
    // Longer prefixes stand before the shorter ones they contain: "/api/practice/entries" must
    // precede "/api/practice/", or an entry would report PRACTICE alone.
    static const std::vector<DomainRoute> routes{
        {"/api/actions/", {"ACTIONS"}},
        {"/api/commitments/", {"COMMITMENTS"}},
        {"/api/offline-records/", {"ACTIONS", "COMMITMENTS"}},
        {"/api/goals/", {"GOALS"}},
        {"/api/custom-seeds/", {"GOALS"}},
        {"/api/practice/entries", {"PRACTICE", "ACTIONS", "COMMITMENTS"}},
        {"/api/practice/", {"PRACTICE"}},
        {"/api/inspirations/tags", {"INSPIRATIONS"}},
        {"/api/inspirations", {"INSPIRATIONS"}},
        {"/api/checkins/", {"COURSES"}},
        {"/api/courses/", {"COURSES"}},
        {"/api/team-summaries/", {"COURSES"}},
        {"/api/course-ai-consents/", {"AI_FEEDBACK"}},
        {"/api/ai-feedback", {"AI_FEEDBACK"}},
        {"/api/user/daily-reward/", {"BALANCE"}},
        {"/api/messages/threads", {"NOTIFICATIONS"}},
        {"/api/notifications/", {"NOTIFICATIONS"}},
    };
    return routes;
}

bool endsWith(std::string_view text, std::string_view tail) {
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the tail.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A run of an AI agent changes its conversations and what the user has to spend.
bool isAgentRun(std::string_view path) {
    return endsWith(path, "/chat/stream") || endsWith(path, "/analysis/stream") ||
           path == "/api/llm/agent/action-record-draft" || path == "/api/llm/agent/single-action-analysis" ||
           path == "/api/llm/agent/multiple-action-analysis";
}

bool succeeded(const Answer& answer) {
    if (answer.status < 200 || answer.status >= 300) {
        return false;
    }
    // Parsing without exceptions turns a non-JSON body into a discarded value, which is no object
    // and so counts as success. An HTTP 200 whose body has code 409 counts as failed.
    const Json body = Json::parse(answer.body, nullptr, false);
    // Streams and flat answers are not envelopes; an envelope says by its code.
    return !body.is_object() || !body.contains("code") || body["code"] == 200;
}

}  // namespace

std::vector<std::string> changedDomainsOf(const std::string& method, const std::string& path) {
    if (method == "GET" || method == "HEAD" || method == "OPTIONS" || endsWith(path, "/preview") ||
        endsWith(path, "/quote") || endsWith(path, "/quotes")) {
        return {};
    }
    // Agent runs are tested before the prefix table, which would otherwise claim them:
    // "/api/inspirations/5/chat/stream" gives AI_CONVERSATIONS, BALANCE and INSPIRATIONS, not just
    // the last.
    if (isAgentRun(path)) {
        std::vector<std::string> domains{"AI_CONVERSATIONS", "BALANCE"};
        if (path.rfind("/api/inspirations/", 0) == 0) {
            domains.push_back("INSPIRATIONS");
        }
        return domains;
    }
    if (path.rfind("/api/llm/conversations/", 0) == 0) {
        return {"AI_CONVERSATIONS"};
    }
    for (const DomainRoute& route : domainRoutes()) {
        if (std::string_view(path).substr(0, route.prefix.size()) == route.prefix) {
            return route.domains;
        }
    }
    return {};
}

void noteClientWrite(const ServiceRequest& request, const Answer& answer, ServiceContext& context) {
    const std::vector<std::string> domains = changedDomainsOf(request.method, request.path);
    if (domains.empty() || !succeeded(answer)) {
        return;
    }
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return;
    }
    context.state.update("sync_changes", [&](Json& log) {
        if (!log.is_object()) {
            log = Json::object();
        }
        Json& changes = log[*user];
        if (!changes.is_array()) {
            changes = Json::array();
        }
        // One write adds one entry holding all its domains, for example ["ACTIONS",
        // "COMMITMENTS"], so the log length counts writes, not domains.
        changes.push_back(Json(domains));
    });
}

}  // namespace verdane::test_service
