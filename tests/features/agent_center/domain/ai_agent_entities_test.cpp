// The agent records' lenient readers, the two validating constructors and
// the derived values the pages act on.
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include "core/error/platform_errors.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// These readers turn unexpected JSON into a fallback or an empty value where a strict conversion
// would throw. The tables fix which inputs count as readable and which do not.
TEST(AiJsonReaders, FlagsIntegersNumbersAndTexts) {
    struct FlagCase {
        Json value;
        bool fallback;
        bool expected;
    };
    // Where the value decides, the fallback is set to the opposite of the expected result, so
    // returning the fallback would fail. "yes" is a text that reads as false even with a fallback
    // of true, while null and an array carry no flag and yield the fallback.
    const FlagCase flags[] = {
        {"TRUE", false, true}, {2, false, true},      {"yes", true, false}, {0, true, false},
        {nullptr, true, true}, {Json::array(), true, true}, {false, true, false},
    };
    for (const FlagCase& c : flags) {
        EXPECT_EQ(ai_json::flag(c.value, c.fallback), c.expected) << c.value.dump();
    }
    struct IntCase {
        Json value;
        std::optional<qint64> expected;
    };
    // Fractions in a JSON number are cut toward zero, so -3.9 gives -3 and not -4. A text must
    // hold a whole number, apart from blanks around it: " 12 " is read, "3.5" is not. A boolean is
    // not taken as 0 or 1.
    const IntCase ints[] = {{"12", 12}, {" 12 ", 12}, {3.9, 3}, {-3.9, -3}, {"3.5", std::nullopt},
                            {"abc", std::nullopt}, {true, std::nullopt}, {Json::array(), std::nullopt}};
    for (const IntCase& c : ints) {
        EXPECT_EQ(ai_json::nullableInt(c.value), c.expected) << c.value.dump();
    }
    // integer() gives its fallback where nullableInt() would give none, here for a text with a
    // fraction. number() accepts such a text, but like the integer readers it refuses a boolean.
    EXPECT_EQ(ai_json::integer("3.5", 7), 7);
    EXPECT_EQ(ai_json::number("0.25"), 0.25);
    EXPECT_EQ(ai_json::number(" 12 "), 12);
    EXPECT_EQ(ai_json::number(true, 4), 4);
    EXPECT_EQ(ai_json::string(5), "5");
    EXPECT_EQ(ai_json::string(true), "true");
    EXPECT_EQ(ai_json::string(nullptr), "");
    // Only the empty text becomes none; a single blank is kept, so nullableString does not trim.
    EXPECT_EQ(ai_json::nullableString(""), std::nullopt);
    EXPECT_EQ(ai_json::nullableString(" "), " ");
    // Anything but an object becomes an empty object, which lets callers look up keys without
    // checking the type first.
    EXPECT_EQ(ai_json::map(Json::array({1})), Json::object());
    // A number is read as milliseconds since the epoch, and an unreadable text gives none, not an
    // invalid date.
    EXPECT_EQ(ai_json::dateTime(1700000000000)->toMSecsSinceEpoch(), 1700000000000);
    EXPECT_FALSE(ai_json::dateTime("soon"));
}

TEST(AiAgentEntities, AgentAccessLimitsAndSources) {
    // The access block restricts course agents alone: without a courseId, canChat false in it is
    // ignored. A course agent with no access block may not chat, so a missing permission counts as
    // a refusal.
    EXPECT_TRUE(AiAgent::fromJson(Json{{"access", {{"canChat", false}}}}).canChat);
    EXPECT_FALSE(AiAgent::fromJson(Json{{"courseId", 3}}).canChat);
    // A courseId that cannot be read is left out instead of failing the whole record.
    const AiAgent unreadableCourse = AiAgent::fromJson(Json{{"courseId", "x"}, {"access", {{"canChat", true}}}});
    EXPECT_FALSE(unreadableCourse.courseId);
    EXPECT_TRUE(unreadableCourse.canChat);

    struct SourcesCase {
        Json limit;
        int expected;
    };
    // Values from 1 to 100 are used as they are. Outside that range the result is the default of
    // 20, not the nearest bound, so 101 gives 20 and not 100. The value must also be a JSON
    // integer: 5.0 and "5" both fall back.
    const SourcesCase sources[] = {{100, 100}, {1, 1}, {0, 20}, {101, 20}, {5.0, 20}, {"5", 20}, {nullptr, 20}};
    for (const SourcesCase& c : sources) {
        const AiAgent agent = AiAgent::fromJson(Json{{"inspirationPolicy", {{"maxSelectedSources", c.limit}}}});
        EXPECT_EQ(agent.maxSelectedSources(), c.expected) << c.limit.dump();
    }
    // The 3 among the module names is skipped and the names around it keep their order.
    EXPECT_EQ(AiAgent::fromJson(Json{{"inspirationPolicy", {{"selectableModules", {"actions", 3, "goals"}}}}})
                  .selectableModules(),
              (QStringList{"actions", "goals"}));

    // Three emoji are three code points but six UTF-16 units, so a limit measured in units would
    // refuse the first text.
    const AiAgent limited = AiAgent::fromJson(
        Json{{"maxInputCharacters", 3}, {"inputCharacterCounting", "UNICODE_CODE_POINTS"}});
    EXPECT_FALSE(limited.exceedsInputLimit(QStringLiteral("😀😀😀")));
    EXPECT_TRUE(limited.exceedsInputLimit(QStringLiteral("😀😀😀😀")));
    // The limit is enforced only when the record names the counting it is meant for. With no
    // counting, or with "UTF16", six characters pass a limit of 3.
    EXPECT_FALSE(AiAgent::fromJson(Json{{"maxInputCharacters", 3}}).exceedsInputLimit("abcdef"));
    EXPECT_FALSE(AiAgent::fromJson(Json{{"maxInputCharacters", 3}, {"inputCharacterCounting", "UTF16"}})
                     .exceedsInputLimit("abcdef"));
}

TEST(AiAgentEntities, PolicyDefaultsAndPages) {
    // An empty policy object counts as no policy, yet billingPolicy can still be read and holds
    // its defaults.
    const AiAgent agent = AiAgent::fromJson(Json{{"billingPolicy", Json::object()}});
    EXPECT_FALSE(agent.hasBillingPolicy);
    EXPECT_TRUE(agent.billingPolicy.components.empty());
    EXPECT_EQ(agent.billingPolicy.minimumCharge, 0);
    EXPECT_FALSE(agent.billingPolicy.maximumCharge);
    EXPECT_EQ(agent.billingPolicy.roundingScale, 2);
    EXPECT_EQ(agent.billingPolicy.roundingMode, "CEILING");
    // A component without a unitSize is priced per single unit, and a multiplier that cannot be
    // read becomes 1, which leaves the price unchanged.
    const AiBillingPolicy policy = AiBillingPolicy::fromJson(
        Json{{"components", {Json{{"type", "CALL"}, {"unitPrice", 2}}}}, {"vipMultipliers", {{"2", "abc"}}}});
    EXPECT_EQ(policy.components.front().unitSize, 1);
    EXPECT_EQ(policy.vipMultipliers.front().second, 1);
    // One key is enough to make a policy, even with a value of zero.
    EXPECT_TRUE(AiAgent::fromJson(Json{{"billingPolicy", {{"minimumCharge", 0}}}}).hasBillingPolicy);

    // A page that does not say whether it is the last is taken as the last, which ends the paging.
    // The entry 4 is no object but still yields a record, so the size stays at 2.
    const auto page = AiPage<AiConversationSummary>::fromJson(Json{{"content", {Json::object(), 4}}},
                                                              AiConversationSummary::fromJson);
    EXPECT_TRUE(page.last);
    EXPECT_EQ(page.content.size(), 2);
}

TEST(AiAgentEntities, CourseAgentNeedsItsIdsAndAccess) {
    // A complete record that each failing case below damages in one place. Its agentType is
    // deliberately not "CHAT", to show that fromCourseJson sets the type itself, and its counting
    // arrives under the key characterCounting.
    const Json valid{{"courseId", 9}, {"agentId", "4"}, {"access", {{"canChat", true}}},
                     {"characterCounting", "UNICODE_CODE_POINTS"}, {"agentType", "SCENARIO"}};
    const AiAgent agent = AiAgent::fromCourseJson(valid);
    EXPECT_EQ(agent.agentType, "CHAT");
    EXPECT_EQ(agent.agentId, 4);
    EXPECT_EQ(agent.inputCharacterCounting, "UNICODE_CODE_POINTS");
    EXPECT_TRUE(agent.canChat);
    for (const char* missing : {"courseId", "agentId", "access"}) {
        // A fresh copy per round, so exactly one key is missing and the exception can be put down
        // to it.
        Json broken = valid;
        broken.erase(missing);
        EXPECT_THROW(AiAgent::fromCourseJson(broken), FormatException) << missing;
    }
}

TEST(AiAgentEntities, CourseQuoteChecks) {
    // The amounts may come as texts: "2" and "0.5" are read as numbers. The flag may not, as the
    // row with "true" as a text shows.
    const Json valid{{"quoteId", "q1"},          {"requestId", "r1"},     {"state", "PENDING"},
                     {"agentId", 4},             {"maximumCharge", "2"}, {"minimumCharge", "0.5"},
                     {"availableBalance", 10},   {"sufficientBalance", true},
                     {"expiresAt", 1900000000000}};
    const CourseChatQuote quote = CourseChatQuote::fromJson(valid);
    EXPECT_EQ(quote.maximumCharge, 2);
    EXPECT_TRUE(quote.sufficientBalance);
    struct Broken {
        const char* name;
        const char* key;
        Json value;
    };
    // Each row replaces one value of the valid quote. The first sets the maximum to 0.1 against a
    // minimum of 0.5, which no single field check would notice. "inf" parses as a number in many
    // readers, so the finite check needs its own row.
    const Broken cases[] = {
        {"maximum below minimum", "maximumCharge", 0.1},   {"negative minimum", "minimumCharge", -1},
        {"lower-case state", "state", "pending"},          {"text flag", "sufficientBalance", "true"},
        {"no expiry", "expiresAt", nullptr},               {"empty quote id", "quoteId", ""},
        {"unreadable agent", "agentId", "x"},              {"infinite balance", "availableBalance", "inf"},
    };
    for (const Broken& c : cases) {
        Json broken = valid;
        broken[c.key] = c.value;
        EXPECT_THROW(CourseChatQuote::fromJson(broken), FormatException) << c.name;
    }
}

TEST(AiAgentEntities, RoutesResultsAndReferences) {
    // The two parts of a route are encoded differently: a blank becomes %20 in the path and + in
    // the query.
    EXPECT_EQ(AiConversationSummary::fromJson(Json{{"agentCode", "a b"}, {"conversationId", "c 1"}}).location(),
              "/agent-center/agents/a%20b?conversation=c+1");
    // An inspirationId switches to the discussion route. The slash in "c/1" must become %2F, or it
    // would split the id into two path segments.
    EXPECT_EQ(AiConversationSummary::fromJson(
                  Json{{"agentCode", "a"}, {"conversationId", "c/1"}, {"inspirationId", "i 2"}})
                  .location(),
              "/inspirations/i%202/discussions/c%2F1");
    // The output is handed out only in the form its contentType names: a number under TEXT is not
    // turned into text, and an object under TEXT is not offered as JSON.
    EXPECT_FALSE(AiInvocationResult::fromJson(Json{{"contentType", "TEXT"}, {"output", 5}}).textOutput());
    EXPECT_EQ(AiInvocationResult::fromJson(Json{{"contentType", "TEXT"}, {"output", "hi"}}).textOutput(), "hi");
    EXPECT_FALSE(AiInvocationResult::fromJson(Json{{"contentType", "TEXT"}, {"output", Json::object()}}).jsonOutput());
    const AiContextReference a = AiContextReference::fromJson(Json{{"module", "actions"}, {"id", "1"}});
    const AiContextReference b{QStringLiteral("actions"), QStringLiteral("1")};
    EXPECT_EQ(a, b);
    // Equal references must hash alike, otherwise a QSet or QHash would hold both.
    EXPECT_EQ(qHash(a), qHash(b));
    // Compares the written text, so the order module before id is fixed too.
    EXPECT_EQ(a.toJson().dump(), R"({"module":"actions","id":"1"})");
}

}  // namespace
}  // namespace verdane
