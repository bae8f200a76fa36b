// The paid, streamed answers of the AI agents: the three chat streams, the
// action draft, the single-action analysis and the coffee review's stream
// (its quote is in coffee_endpoints.cpp). A paid POST records its invocation
// under its requestId before anything is sent, charges once and finishes whether or not the client
// stays; a repeated requestId gets 409 JSON and no charge.
//
// Faults come from the state document "ai_stream_plan" (every key optional):
//   "times": the plan applies to that many paid POSTs, then the service is sound again
//   "chunkBytes" (down to 1), "lineEnd" ("LF", "CRLF", "CR"), "dripMs" (before every piece),
//   "gapMs" (a pause after the first event), "cutAfterEvent" + "cutBytes" (the connection
//   drops that many bytes into the next event), "status" + "body" + "contentType" (a refused
//   answer; with "record" true the invocation is recorded first), "neverReached" (the
//   connection drops before the service sees the request), "reply" (the answer's text),
//   "chargedAmount", "storedReply" (the analysis result kept, when it differs from the stream); read by the invocation endpoints: "runningPolls", "finalStatus",
//   "noResult", "lookup404".
#include "access_tokens.h"
#include "ai_agent_state.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "inspiration_state.h"
#include "session_user.h"

namespace verdane::test_service {
namespace {

AiJson parsedBody(const ServiceRequest& request) {
    try {
        return AiJson::parse(request.body);
    } catch (const AiJson::parse_error&) {
        return AiJson::object();
    }
}

// The plan of this paid POST, counted; null when none applies.
AiJson takePlan(ServiceContext& context) {
    return context.state.update("ai_stream_plan", [](AiJson& plan) -> AiJson {
        if (!plan.is_object()) {
            return nullptr;
        }
        const int used = plan.value("used", 0);
        plan["used"] = used + 1;
        if (plan.contains("times") && used >= plan["times"].get<int>()) {
            return nullptr;
        }
        return plan;
    });
}

std::string eventText(const std::string& name, const AiJson& data) {
    return "event: " + name + "\n" + "data: " + data.dump() + "\n\n";
}

// Appends `text` with its line feeds written as `lineEnd` says.
void appendWithLineEnds(std::string& out, const std::string& text, const std::string& lineEnd) {
    if (lineEnd != "CRLF" && lineEnd != "CR") {
        out += text;
        return;
    }
    const std::string replacement = lineEnd == "CRLF" ? "\r\n" : "\r";
    for (const char c : text) {
        if (c == '\n') {
            out += replacement;
        } else {
            out += c;
        }
    }
}

// The events as one body, shaped by the plan.
Answer sseAnswer(const std::vector<std::string>& events, const AiJson& plan) {
    Answer answer;
    answer.contentType = "text/event-stream";
    const std::string lineEnd = plan.is_object() ? plan.value("lineEnd", "LF") : "LF";
    std::vector<std::size_t> ends;
    ends.reserve(events.size());
    std::size_t bytes = 0;
    for (const std::string& event : events) {
        bytes += event.size();
    }
    answer.body.reserve(bytes);
    for (const std::string& event : events) {
        appendWithLineEnds(answer.body, event, lineEnd);
        ends.push_back(answer.body.size());
    }
    answer.wire.chunked = true;
    if (!plan.is_object()) {
        return answer;
    }
    answer.wire.chunkSize = plan.value("chunkBytes", 0);
    answer.wire.chunkDelayMs = plan.value("dripMs", 0);
    if (plan.contains("gapMs") && !ends.empty()) {
        answer.wire.stallAfterBytes = ends.front();
        answer.wire.stallMs = plan["gapMs"].get<int>();
    }
    if (plan.contains("cutAfterEvent")) {
        const std::size_t index = std::min<std::size_t>(plan["cutAfterEvent"].get<std::size_t>(), ends.size());
        const std::size_t at = index == 0 ? 0 : ends[index - 1];
        answer.wire.dropAfterBytes = std::min<std::size_t>(at + plan.value("cutBytes", 0), answer.body.size());
    }
    return answer;
}

Answer refusedByPlan(const AiJson& plan) {
    Answer answer;
    answer.status = plan["status"].get<int>();
    answer.body = plan.value("body", "");
    answer.contentType = plan.value("contentType", "application/json; charset=utf-8");
    return answer;
}

Answer droppedBeforeService() {
    Answer answer;
    answer.contentType = "text/event-stream";
    answer.body = "x";
    answer.wire.chunked = true;
    answer.wire.dropAfterBytes = 0;
    return answer;
}

Answer duplicateRequest() { return envelopeFailure(409, "request already received", "AI_REQUEST_DUPLICATE"); }

double priceOf(const AiJson& agent) {
    double price = 0;
    const AiJson policy = agent.value("billingPolicy", AiJson::object());
    for (const AiJson& component : policy.value("components", AiJson::array())) {
        if (component.value("type", "") == "CALL") {
            price += component.value("unitPrice", 0.0);
        }
    }
    return price;
}

struct PaidRun {
    std::string invocationId;
    std::string conversationId;
    std::string reply;
};

// How a run opens a new conversation: the inspiration whose discussion it is
// (none for a plain chat) and the user's turn when the body's "message" is not it.
struct RunOpening {
    std::optional<std::string> inspirationId;
    std::optional<std::string> userText;
};

// Records the invocation and the turns, charges once, at the service's time. Null when the request id was seen before.
std::optional<PaidRun> recordRun(AiJson& own, const std::string& agentCode, const AiJson& body, const AiJson& plan,
                                 const AiJson& resultOutput, const std::string& contentType, double price,
                                 const std::string& fixedConversation = {}, const RunOpening& opening = {}) {
    const std::string requestId = body.value("requestId", "");
    if (aiFind(own["invocations"], "requestId", requestId)) {
        return std::nullopt;
    }
    PaidRun run{aiNewId("inv"), fixedConversation, resultOutput.is_string() ? resultOutput.get<std::string>() : ""};
    if (run.conversationId.empty()) {
        run.conversationId = body.value("conversationId", "");
    }
    const std::int64_t now = nowMs();
    const std::string userText = opening.userText.value_or(body.value("message", ""));
    if (run.conversationId.empty()) {
        run.conversationId = aiNewId("conv");
        own["conversations"].push_back(
            {{"conversationId", run.conversationId},
             {"agentCode", agentCode},
             {"title", (userText.empty() ? std::string("New conversation") : userText).substr(0, 30)},
             {"status", "ACTIVE"},
             {"generationInProgress", false},
             {"createdAt", now},
             {"updatedAt", now},
             {"inspirationId", opening.inspirationId ? AiJson(*opening.inspirationId) : AiJson()},
             {"messages", AiJson::array()},
             {"contextReferences", body.value("contextReferences", AiJson::array())}});
    }
    if (AiJson* conversation = aiFind(own["conversations"], "conversationId", run.conversationId)) {
        AiJson& messages = (*conversation)["messages"];
        const int next = int(messages.size()) + 1;
        messages.push_back({{"messageId", aiNewId("msg")}, {"role", "USER"}, {"content", userText},
                            {"sequenceNo", next}, {"createdAt", now}});
        messages.push_back({{"messageId", aiNewId("msg")}, {"role", "ASSISTANT"}, {"content", run.reply},
                            {"sequenceNo", next + 1}, {"createdAt", now}, {"completedAt", now}});
        (*conversation)["updatedAt"] = now;
    }
    const double charged = plan.is_object() && plan.contains("chargedAmount") ? plan["chargedAmount"].get<double>() : price;
    own["balance"] = own.value("balance", 0.0) - charged;
    own["charged"] = own.value("charged", 0.0) + charged;
    own["invocations"].push_back({{"invocationId", run.invocationId},
                                  {"requestId", requestId},
                                  {"conversationId", run.conversationId},
                                  {"agentCode", agentCode},
                                  {"status", "SUCCEEDED"},
                                  {"resultAvailable", true},
                                  {"attemptCount", 1},
                                  {"chargedAmount", charged},
                                  {"result", {{"contentType", contentType}, {"output", resultOutput}}}});
    return run;
}

std::vector<std::string> chatEvents(const PaidRun& run, const std::string& requestId, const std::string& agentCode) {
    std::vector<std::string> events;
    const AiJson ids{{"invocationId", run.invocationId}, {"requestId", requestId},
                     {"conversationId", run.conversationId}};
    AiJson meta = ids;
    meta["agentCode"] = agentCode;
    events.push_back(eventText("meta", meta));
    AiJson thinking = ids;
    thinking["active"] = true;
    events.push_back(eventText("thinking", thinking));
    // Every message event is the ids' object with "content" last, as dumping
    // the ids with "content" added gives it; the ids are dumped once.
    std::string idsText = ids.dump();
    idsText.pop_back();
    const std::string messageHead = "event: message\ndata: " + idsText + ",\"content\":";
    std::size_t at = 0;
    while (at < run.reply.size()) {
        const std::size_t space = run.reply.find(' ', at + 1);
        const std::size_t end = space == std::string::npos ? run.reply.size() : space;
        events.push_back(messageHead + AiJson(run.reply.substr(at, end - at)).dump() + "}\n\n");
        at = end;
    }
    events.push_back(eventText("done", {{"done", true}, {"invocationId", run.invocationId},
                                        {"conversationId", run.conversationId}, {"promptTokens", 10},
                                        {"completionTokens", 20}}));
    return events;
}

// The shared path of every chat stream: plan, duplicate check, record, events.
Answer chatStream(const ServiceRequest& request, ServiceContext& context, const std::string& agentCode,
                  std::function<double(AiJson&)> price, const RunOpening& opening = {}) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const AiJson plan = takePlan(context);
    if (plan.is_object() && plan.value("neverReached", false)) {
        return droppedBeforeService();
    }
    const AiJson body = parsedBody(request);
    const std::string reply =
        plan.is_object() && plan.contains("reply") ? plan["reply"].get<std::string>() : "Hello from " + agentCode + " world";
    std::optional<PaidRun> run;
    const bool refused = plan.is_object() && plan.contains("status");
    if (refused && !plan.value("record", false)) {
        return refusedByPlan(plan);
    }
    bool duplicate = false;
    withAiUser(context, *user, [&](AiJson& own) {
        run = recordRun(own, agentCode, body, plan, reply, "TEXT", price(own), {}, opening);
        duplicate = !run;
        return 0;
    });
    if (duplicate) {
        return duplicateRequest();
    }
    if (refused) {
        return refusedByPlan(plan);
    }
    return sseAnswer(chatEvents(*run, body.value("requestId", ""), agentCode), plan);
}

Answer agentChat(const ServiceRequest& request, ServiceContext& context) {
    const std::string code = request.captures.at(0);
    return chatStream(request, context, code, [&code](AiJson& own) {
        const AiJson* agent = aiFind(own["agents"], "agentCode", code);
        return agent ? priceOf(*agent) : 0.0;
    });
}

Answer courseChat(const ServiceRequest& request, ServiceContext& context) {
    const std::string agentId = request.captures.at(0);
    std::string code = "course-" + agentId;
    if (const std::optional<std::string> user = sessionUser(request)) {
        withAiUser(context, *user, [&](AiJson& own) {
            for (const AiJson& agent : own["courseAgents"]) {
                if (std::to_string(agent.value("agentId", 0)) == agentId) {
                    code = agent.value("agentCode", code);
                }
            }
            return 0;
        });
    }
    return chatStream(request, context, code, [](AiJson&) { return 2.0; });
}

// The analysis opens the record's discussion: its conversation names the record, and the user's turn is the text analysed.
Answer inspirationAnalysis(const ServiceRequest& request, ServiceContext& context) {
    RunOpening opening;
    if (const std::optional<std::string> user = sessionUser(request)) {
        const AiJson body = parsedBody(request);
        if (std::optional<Answer> refused = inspirationAnalysisRefusal(context, *user, request.captures.at(0), body)) {
            return *refused;
        }
        opening.inspirationId = request.captures.at(0);
        opening.userText = recordInspirationAnalysis(context, *user, request.captures.at(0), body);
    }
    return chatStream(request, context, "idea-helper", [](AiJson&) { return 0.0; }, opening);
}

// The draft of one sentence, as one envelope.
Answer actionDraft(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const AiJson plan = takePlan(context);
    if (plan.is_object() && plan.value("neverReached", false)) {
        return droppedBeforeService();
    }
    const AiJson body = parsedBody(request);
    const AiJson draft{{"title", body.value("message", "")}, {"description", "Drafted"}, {"type", "POSITIVE"},
                       {"actionRank", 2},                    {"seedIds", {1, 2}},        {"goalIds", AiJson::array()}};
    const bool refused = plan.is_object() && plan.contains("status");
    if (refused && !plan.value("record", false)) {
        return refusedByPlan(plan);
    }
    bool duplicate = false;
    withAiUser(context, *user, [&](AiJson& own) {
        const AiJson* agent = aiFind(own["agents"], "agentCode", "action-record-draft");
        duplicate = !recordRun(own, "action-record-draft", body, plan, draft, "JSON", agent ? priceOf(*agent) : 0.0,
                               "draft-" + body.value("requestId", ""));
        return 0;
    });
    if (duplicate) {
        return duplicateRequest();
    }
    return refused ? refusedByPlan(plan) : envelopeAnswer(draft);
}

// The analysis of one action: "data:" lines of {"content"} and "[DONE]".
Answer singleActionAnalysis(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const AiJson plan = takePlan(context);
    if (plan.is_object() && plan.value("neverReached", false)) {
        return droppedBeforeService();
    }
    const AiJson body = parsedBody(request);
    const std::string reply = plan.is_object() && plan.contains("reply") ? plan["reply"].get<std::string>()
                                                                         : "Thank you for helping today";
    const bool refused = plan.is_object() && plan.contains("status");
    if (refused && !plan.value("record", false)) {
        return refusedByPlan(plan);
    }
    bool duplicate = false;
    withAiUser(context, *user, [&](AiJson& own) {
        const AiJson* agent = aiFind(own["agents"], "agentCode", "single-action-analysis");
        const AiJson stored = plan.is_object() && plan.contains("storedReply") ? plan["storedReply"] : AiJson(reply);
        duplicate = !recordRun(own, "single-action-analysis", body, plan, stored, "TEXT",
                               agent ? priceOf(*agent) : 0.0, "analysis-" + body.value("actionId", ""));
        return 0;
    });
    if (duplicate) {
        return duplicateRequest();
    }
    if (refused) {
        return refusedByPlan(plan);
    }
    std::vector<std::string> events{"event: thinking\ndata: {\"type\":\"thinking\"}\n\n"};
    std::size_t at = 0;
    while (at < reply.size()) {
        const std::size_t space = reply.find(' ', at + 1);
        const std::size_t end = space == std::string::npos ? reply.size() : space;
        events.push_back("data: " + AiJson{{"content", reply.substr(at, end - at)}}.dump() + "\n\n");
        at = end;
    }
    events.push_back("data: [DONE]\n\n");
    return sseAnswer(events, plan);
}

Answer coffeeStream(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const AiJson plan = takePlan(context);
    if (plan.is_object() && plan.value("neverReached", false)) {
        return droppedBeforeService();
    }
    const AiJson body = parsedBody(request);
    const std::string reply = plan.is_object() && plan.contains("reply") ? plan["reply"].get<std::string>()
                                                                         : "A calm and kind day";
    const bool refused = plan.is_object() && plan.contains("status");
    if (refused && !plan.value("record", false)) {
        return refusedByPlan(plan);
    }
    const std::size_t count = body.contains("actionIds") ? body["actionIds"].size() : 3;
    std::optional<PaidRun> run;
    bool duplicate = false;
    withAiUser(context, *user, [&](AiJson& own) {
        run = recordRun(own, "coffee", body, plan, reply, "TEXT", body.value("maximumAcceptedCharge", 0.0),
                        "coffee-" + body.value("requestId", ""));
        duplicate = !run;
        // The review's result names how many actions it read and up to when.
        if (AiJson* invocation = run ? aiFind(own["invocations"], "invocationId", run->invocationId) : nullptr) {
            (*invocation)["result"]["analysisActionCount"] = count;
            (*invocation)["result"]["analysisInputCutoffAt"] = nowMs();
        }
        return 0;
    });
    if (duplicate) {
        return duplicateRequest();
    }
    if (refused) {
        return refusedByPlan(plan);
    }
    run->reply = reply;
    return sseAnswer(chatEvents(*run, body.value("requestId", ""), "coffee"), plan);
}

const EndpointRegistration aiStreamEndpoints{
    {"POST", "/api/llm/agents/([^/]+)/chat/stream", agentChat},
    {"POST", "/api/course-chat/agents/([0-9]+)/chat/stream", courseChat},
    {"POST", "/api/inspirations/([^/]+)/analysis/stream", inspirationAnalysis},
    {"POST", "/api/llm/agent/action-record-draft", actionDraft},
    {"POST", "/api/llm/agent/single-action-analysis", singleActionAnalysis},
    {"POST", "/api/llm/agent/multiple-action-analysis", coffeeStream},
};

}  // namespace
}  // namespace verdane::test_service
