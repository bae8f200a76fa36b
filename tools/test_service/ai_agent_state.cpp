/*
 * Supplies the starting data of an account and the small helpers the agent endpoints share.
 * withAiUser calls aiSeedAccount when a user has no document yet, and from then on the endpoints
 * change that stored document. They reach its entries through aiFind, which hands out pointers
 * into the stored arrays, so a change made through one is a change to the state.
 */
#include "ai_agent_state.h"

#include "envelope.h"
#include "serials.h"

namespace verdane::test_service {

// A run moves its charge from "balance" to "charged", so the two still add up to the 20 given
// here.
AiJson aiSeedAccount() {
    // priceOf adds up the unit prices of the CALL components, so an agent with this policy costs
    // 1.5 a run; one with an empty policy costs nothing.
    const AiJson callPrice{{"components", {AiJson{{"type", "CALL"}, {"unitPrice", 1.5}, {"unitSize", 1}}}},
                           {"vipMultipliers", {{"default", 1}}},
                           {"minimumCharge", 0},
                           {"roundingScale", 2},
                           {"roundingMode", "CEILING"}};
    // The stream endpoints look up "single-action-analysis" and "action-record-draft" by these
    // exact codes. Under another code the agent would not be found and its runs would be charged
    // 0.
    AiJson agents = AiJson::array({
        AiJson{{"agentId", 1}, {"agentCode", "action-assistant"}, {"agentType", "CHAT"}, {"displayName", "Action assistant"},
               {"iconKey", "material-symbols:smart_toy"}, {"requiredVipLevel", 0}, {"sortOrder", 10},
               {"billingPolicy", AiJson::object()}},
        AiJson{{"agentId", 2}, {"agentCode", "coach"}, {"agentType", "CHAT"}, {"displayName", "Coach"},
               {"iconEmoji", "🧭"}, {"requiredVipLevel", 0}, {"sortOrder", 5}, {"maxInputCharacters", 2000},
               {"inputCharacterCounting", "UNICODE_CODE_POINTS"}, {"billingPolicy", callPrice}},
        AiJson{{"agentId", 3}, {"agentCode", "idea-helper"}, {"agentType", "INSPIRATION"}, {"displayName", "Idea helper"},
               {"requiredVipLevel", 0}, {"sortOrder", 4},
               {"description", "Talks about your own records"},
               {"inspirationPolicy",
                {{"maxSelectedSources", 3}, {"selectableModules", {"actions", "goals"}}, {"includeProfile", true}}},
               {"billingPolicy", AiJson::object()}},
        AiJson{{"agentId", 4}, {"agentCode", "single-action-analysis"}, {"agentType", "SCENARIO"},
               {"displayName", "Single action analysis"}, {"requiredVipLevel", 0}, {"sortOrder", 1},
               {"billingPolicy", callPrice}},
        AiJson{{"agentId", 5}, {"agentCode", "action-record-draft"}, {"agentType", "SCENARIO"},
               {"displayName", "Action draft"}, {"requiredVipLevel", 0}, {"sortOrder", 1}, {"billingPolicy", callPrice}},
    });
    // Course agents carry no billing policy because courseChat charges a flat price. It finds them
    // by the numeric agentId in the path, so 20 leads to "course-tutor".
    AiJson courseAgents = AiJson::array({AiJson{{"agentId", 20}, {"agentCode", "course-tutor"},
                                                {"displayName", "Course tutor"}, {"courseId", 7},
                                                {"courseName", "Breathing"},
                                                {"characterCounting", "UNICODE_CODE_POINTS"},
                                                {"access", {{"canChat", true}}}},
                                         AiJson{{"agentId", 21}, {"agentCode", "course-reviewer"},
                                                {"displayName", "Course reviewer"}, {"courseId", 9},
                                                {"courseName", "Meditation"},
                                                {"access", {{"canChat", false}, {"reason", "COURSE_CHAT_CLOSED"}}}}});
    return AiJson{{"agents", std::move(agents)},   {"courseAgents", std::move(courseAgents)},
                  {"balance", 20.0},               {"charged", 0.0},
                  {"conversations", AiJson::array()}, {"invocations", AiJson::array()},
                  {"quotes", AiJson::array()}};
}

// Gives the first match. The pointer holds only until the array grows or shrinks, so add elements
// before looking one up.
AiJson* aiFind(AiJson& list, const char* key, const std::string& value) {
    if (!list.is_array()) {
        return nullptr;
    }
    for (AiJson& element : list) {
        // The key is tested first because operator[] on a non-const object would insert a missing
        // one. Values that are not strings never match, so a numeric agentId cannot be looked up
        // this way.
        if (element.is_object() && element.contains(key) && element[key].is_string() &&
            element[key].get<std::string>() == value) {
            return &element;
        }
    }
    return nullptr;
}

Answer aiNotFound(const std::string& what) { return envelopeFailure(404, what + " not found", "NOT_FOUND"); }

// The prefix is also handed to nextSerial; with "conv" and a serial of 7 the id is "conv-7".
std::string aiNewId(const char* prefix) { return std::string(prefix) + "-" + std::to_string(nextSerial(prefix)); }

}  // namespace verdane::test_service
