// The event JSON reader against the general parser: every row must give the
// very value Json::parse gives (kinds of numbers and member order included),
// whether the small reader takes it or hands it on.
#include "core/network/ai_stream/ai_event_json.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Equal values of equal kinds, members in the same order.
bool identical(const Json& a, const Json& b) {
    // The JSON library's == holds 1, 1u and 1.0 for equal, so the kinds must be compared first.
    // Without this a reader that gave a real where the general parser gives an integer would still
    // pass.
    if (a.type() != b.type()) {
        return false;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        // Only the left iterator is tested against its end; the size check above keeps the right
        // one in range. Keys are compared position by position, so the same members in another
        // order count as different.
        for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
            if (left.key() != right.key() || !identical(*left, *right)) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array()) {
        // The sizes go first because this form of std::equal takes no end for b and would read
        // past a shorter array.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), identical);
    }
    // What is left are scalars of one kind, for which == compares just the value.
    return a == b;
}

TEST(AiEventJson, GivesWhatTheGeneralParserGives) {
    struct Case {
        const char* name;
        std::string text;
        // False covers two different outcomes: valid text handed on to the general parser, such as
        // reals and nested values, and text that both refuse.
        bool flat;  // read by the small reader
    };
    // Any eighteen digits fit a signed 64-bit integer, while nineteen may not: 9999999999999999999
    // is above 9223372036854775807. The small reader therefore gives up by length, even for
    // 1234567890123456789, which would fit.
    const Case cases[] = {
        {"an event", R"({"type":"message","content":"你好 world","invocationId":"i1","releaseId":3})", true},
        {"white space everywhere", " \t\n{ \"a\" : 1 ,\r\n\"b\":-2 }\r\n", true},
        {"no members", "{}", true},
        {"literals", R"({"a":true,"b":false,"c":null})", true},
        {"zero and minus zero", R"({"a":0,"b":-0})", true},
        {"eighteen digits", R"({"a":123456789012345678,"b":-123456789012345678})", true},
        {"nineteen digits", R"({"a":1234567890123456789})", false},
        {"the largest unsigned", R"({"a":18446744073709551615})", false},
        {"beyond every integer", R"({"a":18446744073709551616})", false},
        {"reals", R"({"a":1.5,"b":1e3,"c":1.0,"d":-0.0})", false},
        {"simple escapes", R"({"a":"\"\\\/\b\f\n\r\t"})", true},
        {"escaped characters", R"({"a":"\u00e9\u4F60\u0000x"})", true},
        {"an escaped pair", R"({"a":"\ud83d\ude00"})", true},
        {"a repeated key", R"({"a":1,"b":2,"a":"three"})", true},
        {"nested values", R"({"a":{"b":[1,2]},"c":"d"})", false},
        {"not an object", "42", false},
        {"an array", "[1]", false},
        {"a text", R"("x")", false},
        {"a first half alone", R"({"a":"\ud83d"})", false},
        {"a second half alone", R"({"a":"\ude00x"})", false},
        {"a first half and no second", R"({"a":"\ud83d\u0041"})", false},
        {"a leading zero", R"({"a":01})", false},
        {"a minus alone", R"({"a":-})", false},
        {"a trailing comma", R"({"a":1,})", false},
        {"no colon", R"({"a" 1})", false},
        {"a short literal", R"({"a":tru})", false},
        {"text after the object", R"({"a":1}x)", false},
        {"a raw tab in a text", "{\"a\":\"x\ty\"}", false},
        {"a bad escape", R"({"a":"\x"})", false},
        {"short hex", R"({"a":"\u12"})", false},
        {"an unclosed text", R"({"a":"b)", false},
        {"an unclosed object", R"({"a":"b")", false},
        {"a stray byte", "{\"a\":\"\xff\"}", false},
        {"an overlong slash", "{\"a\":\"\xc0\xaf\"}", false},
        {"an encoded surrogate", "{\"a\":\"\xed\xa0\x80\"}", false},
        {"beyond the last code point", "{\"a\":\"\xf4\x90\x80\x80\"}", false},
        {"a cut character", "{\"a\":\"\xe4\xbd\"}", false},
        {"long texts with escapes late", R"({"a":"abcdefghijklmnop\"qrstuvwx","b":"abcdefghijklmnopq\\"})", true},
        {"a raw tab after eight bytes", "{\"a\":\"abcdefghij\tk\"}", false},
        {"characters after eight bytes", "{\"a\":\"abcdefghij你好klmnopqrstu\"}", true},
        {"a quote after sixteen bytes ends the text", R"({"abcdefghijklmnopq":"abcdefghijklmnopqr"})", true},
        {"four-byte characters", "{\"a\":\"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\"}", true},
        {"nothing", "", false},
        {"only space", "  ", false},
    };
    for (const Case& c : cases) {
        // With false as the third argument a bad text gives a discarded value instead of an
        // exception, so one loop serves both good and bad rows.
        const Json general = Json::parse(c.text, nullptr, false);
        const std::optional<Json> read = parseAiEventJson(c.text);
        if (general.is_discarded()) {
            EXPECT_FALSE(read) << c.name;
        } else {
            // ASSERT, not EXPECT, because the next line dereferences the result; a failure here
            // ends the test and skips the later rows.
            ASSERT_TRUE(read) << c.name;
            EXPECT_TRUE(identical(*read, general)) << c.name << ": " << read->dump() << " vs " << general.dump();
        }
        // The value checks pass whichever reader did the work. This one pins down which texts the
        // small reader takes itself, so a change that quietly handed everything on would show.
        EXPECT_EQ(readFlatJsonObject(c.text).has_value(), c.flat) << c.name;
    }
}

}  // namespace
}  // namespace verdane::test
