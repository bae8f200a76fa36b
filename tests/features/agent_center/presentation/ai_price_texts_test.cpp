// The price texts of the agents in the three languages and the amounts.
#include "core/localization/app_locale.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Without a country the lookup gets the language alone; the two Chinese variants differ only by
// country, so they must pass one.
AppLocalizations texts(const char* language, const char* country = "") {
    return lookupAppLocalizations(AppLocale{QString::fromLatin1(language), QString(), QString::fromLatin1(country)});
}

// Lets each case write its billing document as a brace list.
AiBillingPolicy policy(Json document) { return AiBillingPolicy::fromJson(document); }

TEST(AiPriceTexts, Amounts) {
    // Amounts are rounded to four decimals and lose trailing zeros: 1.23456 becomes "1.2346",
    // 0.00001 rounds down to "0", and 100 keeps the zeros before the point.
    const std::pair<double, const char*> cases[] = {{2, "2"}, {0.5, "0.5"}, {1.23456, "1.2346"}, {0.00001, "0"},
                                                    {100, "100"}, {2.5, "2.5"}};
    for (const auto& [amount, text] : cases) {
        EXPECT_EQ(formatAiAmount(amount), text) << amount;
    }
}

TEST(AiPriceTexts, Summaries) {
    const AppLocalizations en = texts("en");
    const AppLocalizations zh = texts("zh", "CN");
    const AppLocalizations tw = texts("zh", "TW");
    // A maximum alone sets no price, so the summary is the same as for a unit price of zero.
    EXPECT_EQ(aiPriceSummary(en, policy({{"maximumCharge", 4}})), "Free");
    EXPECT_EQ(aiPriceSummary(en, policy({{"components", {Json{{"type", "CALL"}, {"unitPrice", 0}}}}})), "Free");
    EXPECT_EQ(aiPriceSummary(en, policy({{"components", {Json{{"type", "CALL"}, {"unitPrice", 1.5}}}}})), "1.5 pts/use");
    // Two components are joined by a dot, each with the wording of its own type.
    EXPECT_EQ(aiPriceSummary(zh, policy({{"components", {Json{{"type", "CALL"}, {"unitPrice", 2}},
                                                         Json{{"type", "FOLLOW_UP"}, {"unitPrice", 0.5}}}}})),
              "2 点/次 · 追问 0.5 点");
    EXPECT_EQ(aiPriceSummary(tw, policy({{"components", {Json{{"type", "NEW_CONVERSATION"}, {"unitPrice", 2}}}}})),
              "首輪 2 點");
    // Equal limits collapse to one price; different ones, as in the next case, form a range.
    EXPECT_EQ(aiPriceSummary(en, policy({{"minimumCharge", 3}, {"maximumCharge", 3}})), "3 pts/use");
    EXPECT_EQ(aiPriceSummary(en, policy({{"minimumCharge", 1}, {"maximumCharge", 5}})), "1–5 pts/use");
    // SPEECH appears under its raw type name, with the price given per unitSize units.
    EXPECT_EQ(aiPriceSummary(en, policy({{"components", {Json{{"type", "SPEECH"}, {"unitPrice", 2}, {"unitSize", 60}}}}})),
              "SPEECH: 2 pts per 60 units");
    EXPECT_EQ(aiPriceSummary(en, policy({{"minimumCharge", 0.5}})), "From 0.5 pts/use");
    // Unlike the summary, the details list the limits after the component, minimum first.
    EXPECT_EQ(aiBillingDetails(en, policy({{"components", {Json{{"type", "CALL"}, {"unitPrice", 2}}}},
                                            {"minimumCharge", 1},
                                            {"maximumCharge", 10}})),
              "2 pts per call · Minimum charge 1 pts · Maximum charge 10 pts");
    // An empty policy has no details, though its summary below is "Free".
    EXPECT_EQ(aiBillingDetails(en, policy(Json::object())), "");
    EXPECT_EQ(aiAgentPriceSummary(en, AiAgent::fromJson(Json{{"billingPolicy", Json::object()}})), "Free");
    // An agent with no billingPolicy key at all is not free: its price is reported as unavailable.
    EXPECT_EQ(aiAgentPriceSummary(en, AiAgent::fromJson(Json{{"courseId", 3}})),
              "Price unavailable; the quote for your message applies");
}

// Levels 0 to 4 have names; values on either side, here 5 and -1, fall back to "Free".
TEST(AiPriceTexts, LevelNames) {
    const std::pair<qint64, const char*> cases[] = {{0, "Free"}, {1, "Plus"}, {2, "Pro"}, {3, "Pro+"},
                                                    {4, "Max"},  {5, "Free"}, {-1, "Free"}};
    for (const auto& [level, name] : cases) {
        EXPECT_EQ(subscriptionLevelName(level), name) << level;
    }
}

}  // namespace
}  // namespace verdane
