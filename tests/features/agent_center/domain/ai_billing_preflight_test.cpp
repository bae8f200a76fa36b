// The points one call needs: the worked examples, every rounding mode, the
// clamps and the multiplier choice.
#include "features/agent_center/domain/entities/ai_billing_preflight.h"

#include <gtest/gtest.h>

#include <cmath>

namespace verdane {
namespace {

// Three components and two multipliers, chosen so that the examples below add different parts and
// then multiply.
AiBillingPolicy examplePolicy() {
    return AiBillingPolicy::fromJson(Json{
        {"components",
         {Json{{"type", "CALL"}, {"unitPrice", 1.1}}, Json{{"type", "NEW_CONVERSATION"}, {"unitPrice", 2}},
          Json{{"type", "FOLLOW_UP"}, {"unitPrice", 0.5}}}},
        {"vipMultipliers", {{"default", 1}, {"2", 0.8}}},
        {"roundingScale", 2},
        {"roundingMode", "CEILING"}});
}

// A policy that charges one price per call. Keys in extra are added or replace those already
// there, so a test states just the setting it is about; the rest keeps the defaults, among them
// scale 2 and CEILING.
AiBillingPolicy callPolicy(double price, Json extra = Json::object()) {
    Json policy{{"components", {Json{{"type", "CALL"}, {"unitPrice", price}}}}};
    policy.update(extra);
    return AiBillingPolicy::fromJson(policy);
}

TEST(AiBillingPreflight, WorkedExamples) {
    const AiBillingPolicy policy = examplePolicy();
    // A new conversation adds 1.1 + 2 = 3.1; level 3 has no entry of its own and uses the one for
    // level 2, so 3.1 * 0.8 = 2.48. The next line is a follow-up at the default multiplier: 1.1 +
    // 0.5 = 1.6. With the first flag false, the call price stands alone whatever the second flag
    // says.
    EXPECT_EQ(aiRequiredBalance(policy, true, true, 3), 2.48);
    EXPECT_EQ(aiRequiredBalance(policy, true, false, 1), 1.6);
    EXPECT_EQ(aiRequiredBalance(policy, false, true, 0), 1.1);
    EXPECT_EQ(aiRequiredBalance(policy, false, false, 0), 1.1);
    // Scale 4 rounds 0.00123 up to 0.0013, but the balance asked for is 0.01: the result is
    // brought up to two decimals at the end.
    EXPECT_EQ(aiRequiredBalance(callPolicy(0.00123, {{"roundingScale", 4}}), false, true, 0), 0.01);
    // In doubles 0.29 * 100 is slightly below 29, so plain cutting would give 0.28. The rounding
    // has to work on the decimal value.
    EXPECT_EQ(aiRequiredBalance(callPolicy(0.29, {{"roundingMode", "DOWN"}}), false, true, 0), 0.29);
    // The token count is not known before the call, so a usage component asks for the maximum
    // charge.
    const AiBillingPolicy usage = AiBillingPolicy::fromJson(
        Json{{"components", {Json{{"type", "INPUT_TOKEN"}, {"unitPrice", 1}}}},
             {"maximumCharge", 5}, {"minimumCharge", 0.3}, {"vipMultipliers", {{"4", 0}}}});
    EXPECT_EQ(aiRequiredBalance(usage, true, true, 1), 5);
    EXPECT_EQ(aiRequiredBalance(usage, true, true, 4), 0.3) << "a multiplier of 0 needs the minimum";
}

TEST(AiBillingPreflight, RoundingModes) {
    struct Case {
        qint64 scale;
        const char* mode;
        double value;
        double expected;
    };
    // Ties tell the HALF modes apart: at scale 0, HALF_EVEN takes 2.5 to 2 and 3.5 to 4, HALF_DOWN
    // gives 2 and HALF_UP 3. An unknown or empty mode rounds up. The scale is held between 0 and
    // 4, so 7 cuts 1.234567 to 1.2345 and -3 cuts 2.9 to 2. The last row must stay 1.1, although
    // 1.1 * 100 in doubles lies just above 110.
    const Case cases[] = {
        {0, "HALF_EVEN", 2.5, 2},  {0, "HALF_EVEN", 3.5, 4}, {0, "HALF_DOWN", 2.5, 2}, {0, "HALF_UP", 2.5, 3},
        {0, "DOWN", 2.9, 2},       {0, "FLOOR", 2.9, 2},     {0, "CEILING", 2.1, 3},   {0, "SIDEWAYS", 2.1, 3},
        {0, "", 2.1, 3},           {2, "HALF_EVEN", 0.125, 0.12}, {2, "HALF_EVEN", 0.135, 0.14},
        {7, "DOWN", 1.234567, 1.2345}, {-3, "DOWN", 2.9, 2}, {2, "CEILING", 1.1, 1.1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(aiRoundedAmount(c.scale, c.mode, c.value), c.expected) << c.mode << " " << c.value;
    }
}

TEST(AiBillingPreflight, ClampsFreePoliciesAndUnits) {
    EXPECT_EQ(aiRequiredBalance(callPolicy(4, {{"maximumCharge", 3}}), false, true, 0), 3);
    EXPECT_EQ(aiRequiredBalance(callPolicy(0.2, {{"minimumCharge", 0.5}}), false, true, 0), 0.5);
    // Where the minimum exceeds the maximum, the maximum wins, so the order of the two clamps
    // matters.
    EXPECT_EQ(aiRequiredBalance(callPolicy(0.2, {{"minimumCharge", 2}, {"maximumCharge", 1}}), false, true, 0), 1);
    EXPECT_TRUE(AiBillingPolicy{}.isAlwaysFree());
    EXPECT_EQ(aiRequiredBalance(AiBillingPolicy{}, true, true, 0), 0);
    // A minimum alone keeps a policy from being free, even with no components to add up.
    const AiBillingPolicy minimumOnly = AiBillingPolicy::fromJson(Json{{"minimumCharge", 0.5}});
    EXPECT_FALSE(minimumOnly.isAlwaysFree());
    EXPECT_EQ(aiRequiredBalance(minimumOnly, true, true, 0), 0.5);
    // Components with a unit size of 0 or -1 are left out, which avoids a division by zero and a
    // negative charge. What remains is 1 / 4 = 0.25.
    const AiBillingPolicy badUnits = AiBillingPolicy::fromJson(
        Json{{"components", {Json{{"type", "CALL"}, {"unitPrice", 9}, {"unitSize", 0}},
                             Json{{"type", "CALL"}, {"unitPrice", 9}, {"unitSize", -1}},
                             Json{{"type", "CALL"}, {"unitPrice", 1}, {"unitSize", 4}}}}});
    EXPECT_EQ(aiRequiredBalance(badUnits, false, true, 0), 0.25);
    // NaN passes through the rounding and the clamps. It is tested with isnan because NaN does not
    // equal itself.
    EXPECT_TRUE(std::isnan(aiRequiredBalance(callPolicy(std::nan("")), false, true, 0)));
}

TEST(AiBillingPreflight, MultiplierForLevel) {
    const auto policy = [](Json multipliers) {
        return AiBillingPolicy::fromJson(Json{{"vipMultipliers", std::move(multipliers)}});
    };
    // The highest level not above the caller's applies: level 4 takes the entry for 2 and not the
    // one for 5. If no level fits, "default" is used, and without it 1. Keys that are no level,
    // such as "abc" or "-1", are ignored, and "01" does not displace "1".
    EXPECT_EQ(policy({{"3", 0.5}}).multiplierForVipLevel(1), 1);
    EXPECT_EQ(policy({{"2", 0.8}, {"5", 0.5}}).multiplierForVipLevel(4), 0.8);
    EXPECT_EQ(policy({{"abc", 0.1}, {"default", 0.9}}).multiplierForVipLevel(4), 0.9);
    EXPECT_EQ(policy({{"-1", 0.1}}).multiplierForVipLevel(0), 1);
    EXPECT_EQ(policy({{"1", 0.7}, {"01", 0.2}}).multiplierForVipLevel(3), 0.7);
}

}  // namespace
}  // namespace verdane
