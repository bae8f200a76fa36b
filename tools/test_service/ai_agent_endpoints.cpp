// The agent catalogue, conversations with their message windows, invocations
// and their results, the AI points balance, the context options of an
// inspiration assistant (cursor pages) and course-chat quotes.
#include "ai_agent_state.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "session_user.h"

#include <algorithm>

namespace verdane::test_service {
namespace {

// An empty or malformed body counts as an empty object, so handlers treat it like a request that
// left out every optional key.
AiJson bodyOf(const ServiceRequest& request) {
    try {
        return AiJson::parse(request.body);
    } catch (const AiJson::parse_error&) {
        return AiJson::object();
    }
}

// Works on a copy, so the stored conversation keeps its messages and references; getConversation
// sends those two beside the summary instead.
AiJson summaryOf(const AiJson& conversation) {
    AiJson summary = conversation;
    summary.erase("messages");
    summary.erase("contextReferences");
    return summary;
}

// Every handler below goes through here, so the session is checked before any user data is
// touched. `read` gets the stored document itself, not a copy: what it changes is kept, and what
// it returns must not point into the document. It runs under the state lock, which is why handlers
// that need another state document read it before calling this.
template <typename Read>
Answer forUser(const ServiceRequest& request, ServiceContext& context, Read read) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    return withAiUser(context, *user, [&](AiJson& own) { return read(own, *user); });
}

Answer listAgents(const ServiceRequest& request, ServiceContext& context) {
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        const std::string type = request.param("agentType");
        AiJson agents = AiJson::array();
        // Agents keep their catalogue order; sortOrder is passed on but not applied. With the
        // seeded catalogue, "SCENARIO" gives agents 4 and 5, and an empty type gives all five.
        for (const AiJson& agent : own["agents"]) {
            if (type.empty() || agent.value("agentType", "") == type) {
                agents.push_back(agent);
            }
        }
        return envelopeAnswer(std::move(agents));
    });
}

Answer getAgent(const ServiceRequest& request, ServiceContext& context) {
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        const AiJson* agent = aiFind(own["agents"], "agentCode", request.captures.at(0));
        return agent ? envelopeAnswer(*agent) : aiNotFound("agent");
    });
}

Answer listCourseAgents(const ServiceRequest& request, ServiceContext& context) {
    return forUser(request, context, [&](AiJson& own, const std::string&) { return envelopeAnswer(own["courseAgents"]); });
}

Answer courseAgentByCode(const ServiceRequest& request, ServiceContext& context) {
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        // Only the course list is searched, so the code of a general agent such as "coach" is not
        // found here.
        const AiJson* agent = aiFind(own["courseAgents"], "agentCode", request.captures.at(0));
        return agent ? envelopeAnswer(*agent) : aiNotFound("course agent");
    });
}

Answer listConversations(const ServiceRequest& request, ServiceContext& context) {
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        // Pages count from 1. atoi gives 0 for empty or non-numeric text, which the lower bound
        // turns into 1, so a request without a size gets one conversation per page.
        const int page = std::max(1, std::atoi(request.param("page").c_str()));
        const int size = std::max(1, std::atoi(request.param("size").c_str()));
        const std::string type = request.param("agentType");
        AiJson matching = AiJson::array();
        for (const AiJson& conversation : own["conversations"]) {
            // A conversation stores only its agent's code, so the type comes from the catalogue.
            // Chats with course agents are not in that list and show up only when no type is asked
            // for.
            const AiJson* agent = aiFind(own["agents"], "agentCode", conversation.value("agentCode", ""));
            if (type.empty() || (agent && agent->value("agentType", "") == type)) {
                matching.push_back(summaryOf(conversation));
            }
        }
        AiJson content = AiJson::array();
        // With 7 matches and a size of 3, page 2 starts at index 3 and takes 3 to 5, and page 3
        // takes index 6 alone. A page past the end is empty.
        for (std::size_t i = std::size_t(page - 1) * size; i < matching.size() && content.size() < std::size_t(size); ++i) {
            content.push_back(matching[i]);
        }
        // In the same example page 2 reaches 6 of 7 and is not the last, while page 3 reaches 9
        // and is.
        const bool last = std::size_t(page) * size >= matching.size();
        return envelopeAnswer({{"content", std::move(content)}, {"number", page}, {"last", last}});
    });
}

Answer getConversation(const ServiceRequest& request, ServiceContext& context) {
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        AiJson* conversation = aiFind(own["conversations"], "conversationId", request.captures.at(0));
        if (!conversation) {
            return aiNotFound("conversation");
        }
        const int size = std::max(1, std::atoi(request.param("size").c_str()));
        const std::string before = request.param("beforeSequence");
        const AiJson& messages = (*conversation)["messages"];
        std::vector<AiJson> window;
        for (const AiJson& message : messages) {
            // The bound is exclusive, so the oldest sequence number of one window can be sent back
            // as the cursor for the next without repeating that message.
            if (before.empty() || message.value("sequenceNo", 0) < std::atoll(before.c_str())) {
                window.push_back(message);
            }
        }
        // Messages are stored oldest first, so dropping from the front keeps the newest. With 6
        // messages and a size of 2, the first window is 5 and 6 with cursor 5, the next 3 and 4
        // with cursor 3, and the last 1 and 2 with no cursor.
        const bool more = window.size() > std::size_t(size);
        if (more) {
            window.erase(window.begin(), window.end() - size);
        }
        AiJson list = AiJson::array();
        for (AiJson& message : window) {
            list.push_back(std::move(message));
        }
        // Read from the list after it is filled, since the messages were moved out of the window.
        // The cursor is null when nothing older is left.
        const AiJson next = more && !list.empty() ? list.front()["sequenceNo"] : AiJson();
        // The stored status decides here. The RUNNING that invocationAsSeen reports during its
        // first polls is put on a copy only and does not make an invocation active. If several are
        // running, the last one recorded wins.
        std::string active;
        for (const AiJson& invocation : own["invocations"]) {
            if (invocation.value("conversationId", "") == request.captures.at(0) &&
                invocation.value("status", "") == "RUNNING") {
                active = invocation.value("invocationId", "");
            }
        }
        return envelopeAnswer({{"conversation", summaryOf(*conversation)},
                               {"activeInvocationId", active.empty() ? AiJson() : AiJson(active)},
                               {"messages", std::move(list)},
                               {"hasMoreMessages", more},
                               {"nextBeforeSequence", next},
                               {"contextReferences", conversation->value("contextReferences", AiJson::array())}});
    });
}

Answer updateConversation(const ServiceRequest& request, ServiceContext& context) {
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        AiJson* conversation = aiFind(own["conversations"], "conversationId", request.captures.at(0));
        if (!conversation) {
            return aiNotFound("conversation");
        }
        // Keys that are absent leave their fields alone, so an empty or unreadable body changes
        // nothing and still answers with the current summary. The update time is not moved.
        const AiJson body = bodyOf(request);
        if (body.contains("title")) {
            (*conversation)["title"] = body["title"];
        }
        if (body.contains("archived")) {
            (*conversation)["status"] = body["archived"].get<bool>() ? "ARCHIVED" : "ACTIVE";
        }
        return envelopeAnswer(summaryOf(*conversation));
    });
}

Answer deleteConversation(const ServiceRequest& request, ServiceContext& context) {
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        AiJson& list = own["conversations"];
        // The size is taken before erasing because remove_if does not tell whether anything
        // matched; an equal size afterwards means an unknown id. Invocations of the deleted
        // conversation stay, so their results can still be read by request id.
        const auto before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const AiJson& c) { return c.value("conversationId", "") == request.captures.at(0); }),
                   list.end());
        return before == list.size() ? aiNotFound("conversation") : envelopeAnswer(nullptr);
    });
}

// A plan's "runningPolls": the first reads of an invocation answer RUNNING,
// then its "finalStatus" (the stored status unless given).
AiJson invocationAsSeen(AiJson& invocation, const AiJson& plan) {
    // The copy is what the client sees, while the poll count is written to the stored invocation.
    // Both status endpoints share that count, so a read through either one brings the final status
    // closer.
    AiJson seen = invocation;
    seen.erase("result");
    const int running = plan.is_object() ? plan.value("runningPolls", 0) : 0;
    const int polls = invocation.value("polls", 0);
    invocation["polls"] = polls + 1;
    // From the second read on, the copy carries the stored count, which is internal.
    seen.erase("polls");
    // With "runningPolls" 2, the reads that find a count of 0 and 1 answer RUNNING and the third
    // shows the final status. "finalStatus" replaces the status alone; resultAvailable stays as
    // stored.
    if (polls < running) {
        seen["status"] = "RUNNING";
        seen["resultAvailable"] = false;
    } else if (plan.is_object() && plan.contains("finalStatus")) {
        seen["status"] = plan["finalStatus"];
    }
    return seen;
}

Answer getInvocation(const ServiceRequest& request, ServiceContext& context) {
    // Read before the user's document: the state lock is held while it is changed.
    const AiJson plan = context.state.read("ai_stream_plan");
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        AiJson* invocation = aiFind(own["invocations"], "invocationId", request.captures.at(0));
        return invocation ? envelopeAnswer(invocationAsSeen(*invocation, plan)) : aiNotFound("invocation");
    });
}

Answer invocationByRequest(const ServiceRequest& request, ServiceContext& context) {
    const AiJson plan = context.state.read("ai_stream_plan");
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        // Leaves before invocationAsSeen, so a lookup refused by the plan does not use up one of
        // the running polls.
        if (plan.is_object() && plan.value("lookup404", false)) {
            return aiNotFound("invocation");
        }
        AiJson* invocation = aiFind(own["invocations"], "requestId", request.param("requestId"));
        return invocation ? envelopeAnswer(invocationAsSeen(*invocation, plan)) : aiNotFound("invocation");
    });
}

Answer invocationResult(const ServiceRequest& request, ServiceContext& context) {
    const AiJson plan = context.state.read("ai_stream_plan");
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        AiJson* invocation = aiFind(own["invocations"], "requestId", request.param("requestId"));
        // An unknown request, an invocation without a result and a plan with "noResult" all look
        // the same to the client. The running polls are not consulted, so the result can be read
        // while the status still says RUNNING.
        if (!invocation || !invocation->contains("result") || (plan.is_object() && plan.value("noResult", false))) {
            return aiNotFound("result");
        }
        // A copy, so the two ids are added to the answer and not to the stored result.
        AiJson result = (*invocation)["result"];
        result["requestId"] = (*invocation)["requestId"];
        result["invocationId"] = (*invocation)["invocationId"];
        return envelopeAnswer(std::move(result));
    });
}

Answer billingOverview(const ServiceRequest& request, ServiceContext& context) {
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        // recordRun takes the charge off the balance at once and a quote holds nothing back, so no
        // amount is ever reserved and the two balances are equal.
        const double balance = own.value("balance", 0.0);
        return envelopeAnswer({{"balance", balance}, {"reservedBalance", 0}, {"availableBalance", balance}});
    });
}

// Five records per module, two to a page; "after" is the last id of the page before.
Answer contextOptions(const ServiceRequest& request, ServiceContext& context) {
    // The records are made up from the module name and the user's document is not used; forUser
    // serves for the session check.
    return forUser(request, context, [&](AiJson&, const std::string&) {
        const std::string module = request.param("module");
        const std::string after = request.param("after");
        const std::string query = request.param("query");
        AiJson items = AiJson::array();
        bool started = after.empty();
        std::string last;
        // For the module "goals" without a cursor this gives goals-1 and goals-2 with the cursor
        // goals-2, then goals-3 and goals-4, then goals-5 with hasMore false.
        for (int i = 1; i <= 5 && items.size() < 2; ++i) {
            const std::string id = module + "-" + std::to_string(i);
            if (!started) {
                // The record named by the cursor is itself skipped. A cursor that matches no
                // record never starts the list, which gives an empty page with nothing more.
                started = id == after;
                continue;
            }
            const std::string title = "Record " + std::to_string(i);
            if (!query.empty() && title.find(query) == std::string::npos) {
                continue;
            }
            items.push_back({{"id", id}, {"title", title}, {"preview", "Preview of " + title + " in " + module}});
            last = id;
        }
        const bool more = !last.empty() && last != module + "-5";
        return envelopeAnswer(
            {{"records", std::move(items)}, {"nextCursor", more ? AiJson(last) : AiJson()}, {"hasMore", more}});
    });
}

Answer courseQuote(const ServiceRequest& request, ServiceContext& context) {
    return forUser(request, context, [&](AiJson& own, const std::string&) {
        const AiJson body = bodyOf(request);
        const std::string agentId = request.captures.at(0);
        // The quote only compares: a balance of 20 is sufficient and 1.5 is not, and neither is
        // changed. The maximum of 2.0 equals the flat price courseChat charges, so the two have to
        // be changed together.
        const double available = own.value("balance", 0.0);
        AiJson quote{{"quoteId", aiNewId("quote")},
                     {"requestId", body.value("requestId", "")},
                     {"state", "PENDING"},
                     {"agentId", std::atoll(agentId.c_str())},
                     {"maximumCharge", 2.0},
                     {"minimumCharge", 0.5},
                     {"availableBalance", available},
                     {"sufficientBalance", available >= 2.0},
                     {"expiresAt", 4102444800000}};
        // The stored quote is a copy, so it has to be added before the original is moved into the
        // answer.
        own["quotes"].push_back(quote);
        return envelopeAnswer(std::move(quote));
    });
}

// The groups in a path become request.captures, counted from 0. The fixed path "by-request-id"
// also fits the general invocation pattern, and its row stands ahead of that one.
const EndpointRegistration aiAgentEndpoints{
    {"GET", "/api/llm/agents", listAgents},
    {"GET", "/api/llm/agents/([^/]+)/context-options", contextOptions},
    {"GET", "/api/llm/agents/([^/]+)", getAgent},
    {"GET", "/api/course-chat/agents", listCourseAgents},
    {"GET", "/api/course-chat/agents/by-code/([^/]+)", courseAgentByCode},
    {"POST", "/api/course-chat/agents/([0-9]+)/quotes", courseQuote},
    {"GET", "/api/llm/conversations", listConversations},
    {"GET", "/api/llm/conversations/([^/]+)", getConversation},
    {"PATCH", "/api/llm/conversations/([^/]+)", updateConversation},
    {"DELETE", "/api/llm/conversations/([^/]+)", deleteConversation},
    {"GET", "/api/llm/invocations/by-request-id/result", invocationResult},
    {"GET", "/api/llm/invocations/by-request-id", invocationByRequest},
    {"GET", "/api/llm/invocations/([^/]+)", getInvocation},
    {"GET", "/api/llm/billing/overview", billingOverview},
};

}  // namespace
}  // namespace verdane::test_service
