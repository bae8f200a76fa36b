/*
 * Checks plainVersionOneConfiguration, a quick look that vouches for configuration texts, against
 * the full JSON parser. The rule is one-sided: the quick look may decline a text the parser
 * accepts, but it must not vouch for one the parser refuses. A fixed table pins down single cases,
 * a random test searches for violations, and a systematic test around the edges of UTF-8 demands
 * exact agreement. parserAccepts serves as the reference in all three.
 */
#include "features/practice/domain/practice_configuration_text.h"

#include "core/json/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace verdane {
namespace practice_configuration_text_test {
namespace {

// What the full parser makes of a text: accepted as an object whose
// "schemaVersion" is the number 1 and whose "items" is a list.
bool parserAccepts(const std::string& text) {
    // The parser throws on malformed text, and the catch below turns that into a refusal.
    try {
        const Json document = Json::parse(text.cbegin(), text.cend());
        if (!document.is_object()) {
            return false;
        }
        const auto version = document.find("schemaVersion");
        const auto items = document.find("items");
        // Comparing as a double lets 1.0 and 1e0 pass as version 1, which is wider than what the
        // quick look vouches for.
        return version != document.end() && version->is_number() && version->get<double>() == 1.0 &&
               items != document.end() && items->is_array();
    } catch (const std::exception&) {
        return false;
    }
}

TEST(PracticeConfigurationTextTest, VouchesForPlainFilesAndLeavesTheRestToTheParser) {
    // Only top-level keys count, and the last of a repeated key decides: version 2 followed by 1
    // is vouched for, 1 followed by 2 is not. An integer of 30 digits still fits a double, while
    // one of 600 digits is out of range like 1e400. A key spelled with an escape is left to the
    // parser, even where it means schemaVersion.
    const struct {
        std::string text;
        bool vouched;
    } cases[] = {
        {R"({"schemaVersion":1,"items":[]})", true},
        {" \r\n\t{ \"items\" : [ ] , \"schemaVersion\" : 1 }\n ", true},
        {R"({"schemaVersion":1,"name":"晨间练习 😀","items":[{"key":"k0","markdown":"# 练习\n\"引用\" \\ \/ \b\f\r\t"}]})",
         true},
        {R"({"schemaVersion":2,"items":{},"schemaVersion":1,"items":[[],{},[[{"a":[-0,0.5,-12.25,true,false,null]}]]]})",
         true},
        {R"({"schemaVersion":1,"items":[],"deep":{"schemaVersion":2,"items":{},"k\"ey":"v"}})", true},
        {R"({"schemaVersion":1,"items":[123456789012345678901234567890]})", true},
        {R"({"schemaVersion":1,"items":[2E3,-1.5e-300,"\u00e9","\ud83d\ude00"]})", true},
        // The parser's to judge: it accepts these, the quick look does not vouch.
        {R"({"schemaVersion":1.0,"items":[]})", false},
        {R"({"schemaVersion":1e0,"items":[]})", false},
        {"\xEF\xBB\xBF{\"schemaVersion\":1,\"items\":[]}", false},
        {R"({"schema\u0056ersion":1,"items":[]})", false},
        {R"({"schemaVersion":1,"ite\/ms":[],"items":[]})", false},
        // Refused by the parser or of the wrong shape.
        {R"({"schemaVersion":1,"items":[],"schemaVersion":2})", false},
        {R"({"schemaVersion":1,"items":[],"items":null})", false},
        {R"({"schemaVersion":"1","items":[]})", false},
        {R"({"schemaVersion":-1,"items":[]})", false},
        {R"({"schemaVersion":01,"items":[]})", false},
        {R"({"schemaVersion":1,"items":{}})", false},
        {R"({"schemaVersion":1})", false},
        {R"({"nested":{"schemaVersion":1,"items":[]}})", false},
        {R"([{"schemaVersion":1,"items":[]}])", false},
        {R"({"schemaVersion":1,"items":[],})", false},
        {R"({"schemaVersion":1,"items":[1,]})", false},
        {R"({"schemaVersion":1,"items":[1.]})", false},
        {R"({"schemaVersion":1,"items":[1e400]})", false},
        {R"({"schemaVersion":1,"items":[tru]})", false},
        {R"({"schemaVersion":1,"items":[]} x)", false},
        {R"({"schemaVersion":1,"items":[]}{})", false},
        {R"({"schemaVersion":1,"items":[],"a":"\x"})", false},
        {"{\"schemaVersion\":1,\"items\":[\"tab\there\"]}", false},
        {"{\"schemaVersion\":1,\"items\":[\"\xC0\xAF\"]}", false},
        {"{\"schemaVersion\":1,\"items\":[\"\xED\xA0\x80\"]}", false},
        {"{\"schemaVersion\":1,\"items\":[\"\xF4\x90\x80\x80\"]}", false},
        {"{\"schemaVersion\":1,\"items\":[\"\xE4\xB8\"]}", false},
        {R"({"schemaVersion":1,"items":[)" + std::string(600, '9') + "]}", false},
        {"", false},
        {"{", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plainVersionOneConfiguration(c.text), c.vouched) << c.text;
        // Rows that are not vouched for are not held against the parser, since it accepts some of
        // them and refuses others.
        if (c.vouched) {
            EXPECT_TRUE(parserAccepts(c.text)) << c.text;
        }
    }
    // A text with a NUL byte inside a string: refused by the parser, never vouched for.
    const std::string withNul("{\"schemaVersion\":1,\"items\":[\"\0\"]}", 33);
    // The explicit length of 33 above is needed, because a string built from the literal alone
    // would end at the NUL byte.
    EXPECT_FALSE(parserAccepts(withNul));
    EXPECT_FALSE(plainVersionOneConfiguration(withNul));
}

// Configurations put together at random, then bytes changed, put in or taken
// out: the quick look never vouches for a text the parser refuses.
TEST(PracticeConfigurationTextTest, NeverVouchesForWhatTheParserRefuses) {
    // The fixed seed gives the same sequence of numbers on each run, so a failure can be repeated.
    std::mt19937 random(20260302);
    const auto pick = [&random](std::initializer_list<const char*> choices) {
        return std::string(choices.begin()[random() % choices.size()]);
    };
    // A std::function is used because the lambda has to call itself by name.
    std::function<std::string(int)> value = [&](int depth) -> std::string {
        // Below depth 3 just the first three cases can come up, which are scalars and texts, so
        // the recursion ends. Two of the cases give texts, which makes them twice as likely as any
        // other kind.
        switch (random() % (depth > 3 ? 3 : 5)) {
            case 0:
                return pick({"null", "true", "false", "0", "-0", "1", "-12", "3.25", "1e5", "0.000", "1.0", "-1.5E-3"});
            case 1:
            case 2:
                return pick({R"("")", R"("a")", R"("\"q\\")", R"("\u00e9")", R"("中文")", R"("\n\t\/")", R"("😀")"});
            case 3: {
                std::string object = "{";
                for (int i = 0, count = int(random() % 4); i < count; ++i) {
                    // With only three keys to pick from, repeated and nested "items" and
                    // "schemaVersion" members come up often.
                    object += (i ? "," : "") + pick({R"("items")", R"("k")", R"("schemaVersion")"}) + ":" + value(depth + 1);
                }
                return object + "}";
            }
            default: {
                std::string list = "[";
                for (int i = 0, count = int(random() % 4); i < count; ++i) {
                    list += (i ? ", " : "") + value(depth + 1);
                }
                return list + "]";
            }
        }
    };
    // Holds structure, escape and number characters, control bytes, and lead and continuation
    // bytes of UTF-8. The final "a" is a literal of its own, because directly after \xa0 it would
    // be read as another hex digit.
    const std::string bytes = "{}[],:\"\\019-.eEtfnu \n\t\x1f\x7f\xc2\xe0\xed\xf0\xf4\xbf\x80\xa0" "a";
    int vouched = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = "{";
        for (int i = 0, count = 1 + int(random() % 5); i < count; ++i) {
            // Version 1 is listed twice to make it more likely than version 2, so that more texts
            // have a chance of being vouched for.
            text += (i ? "," : "") +
                    pick({R"("schemaVersion":1)", R"("schemaVersion":1)", R"("schemaVersion":2)", R"("items":[)",
                          R"("name":)", R"("items":)"});
            // The last character tells what the picked piece still needs: after a bracket a value
            // and the closing bracket, after a colon a value, after a version number nothing.
            if (text.back() == '[') {
                text += value(1) + "]";
            } else if (text.back() == ':') {
                text += value(1);
            }
        }
        text += "}";
        // Every third round keeps its text as generated; the others get one to three changes of a
        // byte.
        const bool changed = round % 3 != 0;
        // Removals can use up the text, and the check for empty keeps the modulo below from
        // dividing by zero.
        for (int change = 0, count = changed ? 1 + int(random() % 3) : 0; change < count && !text.empty(); ++change) {
            const std::size_t at = random() % text.size();
            const char byte = bytes[random() % bytes.size()];
            switch (random() % 3) {
                case 0:
                    text[at] = byte;
                    break;
                case 1:
                    text.insert(text.begin() + std::ptrdiff_t(at), byte);
                    break;
                default:
                    text.erase(at, 1);
            }
        }
        // Only vouched texts are checked, as declining a good text is allowed. The first violation
        // ends the test and prints the text.
        if (plainVersionOneConfiguration(text)) {
            ++vouched;
            ASSERT_TRUE(parserAccepts(text)) << text;
        }
    }
    // Without this, a quick look that declined everything would pass.
    EXPECT_GT(vouched, 0);
}

// Text made only of plain structure and strings holds nothing the quick look
// leaves to the parser, so there the two agree exactly: sequences of two to
// four bytes around the edges of well-formed UTF-8 (overlong forms,
// surrogates, past U+10FFFF, cut short by the closing quote or the text's end),
// in a value and in a key, between plain and common three-byte text.
TEST(PracticeConfigurationTextTest, AgreesWithTheParserOnEveryEdgeOfUtf8) {
    // These bytes sit at the borders of the lead ranges: C0 and C1 could only start overlong
    // forms, E0, ED, F0 and F4 restrict the byte after them, and F5 and FF never occur in UTF-8.
    // 7F is plain ASCII.
    const std::vector<unsigned char> leads{0x7F, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xE4, 0xEC, 0xED,
                                           0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    // -1 stands for no byte, which gives the shorter sequences. 0x22 is the quote and closes the
    // string early; the rest lie on or beside the borders of the continuation ranges.
    const std::vector<int> nexts{-1, 0x22, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0};
    int accepted = 0;
    for (const unsigned char lead : leads) {
        for (const int second : nexts) {
            for (const int third : nexts) {
                std::string sequence{char(lead)};
                for (const int next : {second, third}) {
                    if (next >= 0) {
                        sequence.push_back(char(next));
                    }
                }
                // The two bytes added in the last variant can complete a sequence: F0 90 followed
                // by 80 80 is a valid four-byte character.
                for (const std::string& text : {sequence, "中" + sequence + "，", "a" + sequence + "\x80\x80"}) {
                    // The last form never closes its object, so the parser refuses it whatever the
                    // text holds. In all, 18 leads, 11 by 11 following bytes, 3 texts and 3 forms
                    // make 19,602 configurations.
                    for (const std::string& configuration :
                         {R"({"schemaVersion":1,"items":[")" + text + R"("]})",
                          R"({"schemaVersion":1,"items":[{")" + text + R"(":"x"}]})",
                          R"({"schemaVersion":1,"items":[],"name":")" + text}) {
                        const bool parsed = parserAccepts(configuration);
                        // Here a needless refusal fails too, unlike in the random test.
                        ASSERT_EQ(plainVersionOneConfiguration(configuration), parsed)
                            << int(lead) << " " << second << " " << third << ": " << configuration;
                        accepted += parsed ? 1 : 0;
                    }
                }
            }
        }
    }
    // Makes sure the agreement was not reached on refused texts alone.
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace practice_configuration_text_test
}  // namespace verdane
