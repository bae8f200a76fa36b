// Decoding an answer whose succeeded data nobody reads: the quick walk over the
// text must give exactly what the full reader gives, and leave to it whatever
// it cannot be sure of.
#include "core/error/platform_errors.h"
#include "core/network/api/service_envelope.h"
#include "core/network/http/response_decoding.h"
#include "core/network/http/top_scalars.h"

#include <gtest/gtest.h>

#include <string>

namespace verdane {
namespace {

// Who settles a text: the quick walk, the full reader (valid text the walk is
// unsure of), or nobody (malformed text, which both must turn down).
enum class Settled { quick, full, malformed };

// The same table drives the comparison of the two readers and the test of decodeJsonBody, so a new
// case is checked in both.
struct Case {
    const char* name;
    // A std::string carries its length, which lets a text contain a NUL byte.
    std::string text;
    Settled settled;
};

// For example, nested(2) gives "[[]]".
std::string nested(int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); }

// The "s" suffix on the NUL case keeps what follows the embedded NUL; a plain literal would be cut
// there. The UTF-8 cases sit on the edges of the valid ranges: ED 9F BF is U+D7FF, the last
// character before the surrogates, and F4 8F BF BF is U+10FFFF, the last of all. Their refused
// neighbours are ED A0 80 and F4 90 80 80.
std::vector<Case> cases() {
    using namespace std::string_literals;
    // The largest double is about 1.8e308. The walk settles 1e307 but leaves 1e308 to the full
    // reader, which accepts it, while 1e309 overflows and both refuse it. The digit count alone
    // does not decide: 310 ones are about 1.1e309, but with "e-5" they come to about 1.1e304 and
    // are settled quickly, whereas 309 ones, about 1.1e308, are left to the full reader. A value
    // too small for a double, such as 1E-400, is valid.
    return {
        // Valid answers the walk settles.
        {"envelope", R"({"code":200,"message":"ok","data":{"items":[1,2,{"a":"b"}],"e":[],"o":{}}})", Settled::quick},
        {"empty object", "{}", Settled::quick},
        {"spaces everywhere", " \t\r\n{ \"code\" : 200 , \"data\" : [ 1 , { } ] , \"x\" : true } \n", Settled::quick},
        {"escapes in data", R"({"code":200,"data":["\" \\ \/ \b \f \n \r \t \u00e9 \uD83D\uDE00 \u0000"]})",
         Settled::quick},
        {"escapes kept", R"({"code":200,"mess\u0061ge":"caf\u00e9 \"q\" \ud83d\ude00","data":null})", Settled::quick},
        {"raw UTF-8",
         "{\"code\":200,\"m\":\"\xC3\xA9\xE6\x97\xA5\xED\x9F\xBF\xF0\x9F\x98\x80\",\"data\":"
         "[\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xC3\xA9\xF4\x8F\xBF\xBF\"]}",
         Settled::quick},
        {"every scalar kept",
         R"({"code":200,"t":true,"f":false,"n":null,"i":-7,"u":18446744073709551615,"d":-0.5e-3,"s":""})",
         Settled::quick},
        {"huge integers",
         R"({"code":200,"big":123456789012345678901234567890,"neg":-9223372036854775809,)"
         R"("data":[1e307,-0.0,0.5E+3,1E-400,99999999999999999999e200]})",
         Settled::quick},
        {"later duplicate wins", R"({"code":200,"a":1,"a":{"b":2},"a":[3],"b":"x","b":"y"})", Settled::quick},
        {"long integer scaled down", R"({"code":200,"data":[)" + std::string(310, '1') + "e-5]}", Settled::quick},
        {"deep nesting", R"({"code":200,"data":)" + nested(200) + "}", Settled::quick},
        {"code not 200", R"({"code":500,"message":"no","data":{"x":1}})", Settled::quick},
        {"code as text", R"({"code":"200","data":{"x":1}})", Settled::quick},
        {"code 200.0", R"({"code":200.0,"data":[]})", Settled::quick},

        // Valid answers left to the full reader.
        {"top array", "[1,2]", Settled::full},
        {"top string", R"("text")", Settled::full},
        {"byte order mark", "\xEF\xBB\xBF{\"code\":200,\"data\":[]}", Settled::full},
        {"number near the double's limit", R"({"code":200,"data":[1e308]})", Settled::full},
        {"long integer near the limit", R"({"code":200,"data":[)" + std::string(309, '1') + "]}", Settled::full},

        // Malformed in each place.
        {"truncated data", R"({"code":200,"data":[1,2)", Settled::malformed},
        {"truncated string", R"({"code":200,"data":"abc)", Settled::malformed},
        {"truncated after top", R"({"code":200)", Settled::malformed},
        {"trailing comma in array", R"({"code":200,"data":[1,]})", Settled::malformed},
        {"trailing comma in object", R"({"code":200,"data":{"a":1,}})", Settled::malformed},
        {"trailing comma at top", R"({"code":200,})", Settled::malformed},
        {"leading comma", "{,}", Settled::malformed},
        {"missing colon", R"({"code":200,"data":{"a" 1}})", Settled::malformed},
        {"missing comma", R"({"code":200 "data":[]})", Settled::malformed},
        {"key not a string", R"({"code":200,"data":{a:1}})", Settled::malformed},
        {"mismatched closer", R"({"code":200,"data":[1}})", Settled::malformed},
        {"extra closer", R"({"code":200,"data":[1]]})", Settled::malformed},
        {"text after the top", R"({"code":200} x)", Settled::malformed},
        {"second document", "{}{}", Settled::malformed},
        {"comment", R"({"code":200,/* c */"data":[]})", Settled::malformed},
        {"bad escape", R"({"code":200,"data":["\x"]})", Settled::malformed},
        {"bad hex", R"({"code":200,"data":["\u12g4"]})", Settled::malformed},
        {"short hex", R"({"code":200,"data":["\u12"]})", Settled::malformed},
        {"lone low surrogate", R"({"code":200,"data":["\udc00"]})", Settled::malformed},
        {"lone high surrogate", R"({"code":200,"data":["\ud800"]})", Settled::malformed},
        {"high surrogate then letter", R"({"code":200,"data":["\ud800\u0041"]})", Settled::malformed},
        {"bad surrogate in a key", R"({"code":200,"\udc00":1})", Settled::malformed},
        {"raw control in string", "{\"code\":200,\"data\":[\"a\tb\"]}", Settled::malformed},
        {"NUL in data", "{\"code\":200,\"data\":[\"a\"]\0}"s, Settled::malformed},
        {"overlong UTF-8", "{\"code\":200,\"data\":[\"\xC0\xAF\"]}", Settled::malformed},
        {"encoded surrogate", "{\"code\":200,\"data\":[\"\xED\xA0\x80\"]}", Settled::malformed},
        {"past U+10FFFF", "{\"code\":200,\"data\":[\"\xF4\x90\x80\x80\"]}", Settled::malformed},
        {"lone continuation", "{\"code\":200,\"data\":[\"\x80\"]}", Settled::malformed},
        {"truncated sequence", "{\"code\":200,\"data\":[\"\xE6\x97\"]}", Settled::malformed},
        {"bad UTF-8 in a kept value", "{\"code\":200,\"m\":\"\xFF\"}", Settled::malformed},
        {"leading zero", R"({"code":200,"data":[01]})", Settled::malformed},
        {"bare fraction point", R"({"code":200,"data":[1.]})", Settled::malformed},
        {"no integer part", R"({"code":200,"data":[.5]})", Settled::malformed},
        {"bare minus", R"({"code":200,"data":[-]})", Settled::malformed},
        {"plus sign", R"({"code":200,"data":[+1]})", Settled::malformed},
        {"empty exponent", R"({"code":200,"data":[1e+]})", Settled::malformed},
        {"overflowing number", R"({"code":200,"data":[1e309]})", Settled::malformed},
        {"overflowing integer", R"({"code":200,"data":[)" + std::string(400, '9') + "]}", Settled::malformed},
        {"overflowing kept number", R"({"code":200,"n":-2e400})", Settled::malformed},
        {"short literal", R"({"code":200,"data":[tru]})", Settled::malformed},
        {"literal run on", R"({"code":200,"data":[nullx]})", Settled::malformed},
        {"wrong case literal", R"({"code":200,"data":[True]})", Settled::malformed},
        {"only spaces", " \n ", Settled::malformed},
    };
}

TEST(TopScalars, QuickWalkAgreesWithTheFullReader) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // An empty result from the full reader means that the text is malformed.
        const std::optional<Json> full = readTopScalars(c.text);
        const std::optional<Json> quick = scanTopScalars(c.text);
        EXPECT_EQ(full.has_value(), c.settled != Settled::malformed);
        // The walk returns nothing both for text it is unsure of and for malformed text, so an
        // empty result from it does not prove the text wrong.
        EXPECT_EQ(quick.has_value(), c.settled == Settled::quick);
        // Only the quick cases have two results to compare.
        if (quick && full) {
            // dump() also compares the members' order.
            EXPECT_EQ(quick->dump(), full->dump());
        }
    }
}

TEST(TopScalars, KeepsOnlyTheTopObjectsScalars) {
    // The second and third "a" hold an object and an array. These are dropped without touching the
    // scalar kept before them, so "a" stays 1 in its first place. The "code" inside "data" is not
    // a top member and must not replace 200.
    const std::string text =
        R"({"code":200,"a":1,"a":{"b":2},"data":{"code":1,"deep":[{"x":"y"}]},"m":"caf\u00e9","a":[3],"n":1.5})";
    const std::optional<Json> quick = scanTopScalars(text);
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->dump(), R"({"code":200,"a":1,"m":"café","n":1.5})");
}

TEST(ResponseDecoding, SkippedDataKeepsTheFullDecodersOutcome) {
    const QString contentType = QStringLiteral("application/json; charset=utf-8");
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The size is passed explicitly, because a text with a NUL would otherwise end at it.
        const QByteArray bytes(c.text.data(), qsizetype(c.text.size()));
        if (c.settled == Settled::malformed) {
            // Leaving out the data does not mean leaving it unchecked: an error deep inside it
            // still throws, as it would in a full read.
            EXPECT_THROW(decodeJsonBody(bytes, contentType, true), FormatException);
            continue;
        }
        // The whole tree is the reference, and it also decides below whether the answer succeeded.
        const Json whole = decodeJsonBody(bytes, contentType, false);
        const Json skipped = decodeJsonBody(bytes, contentType, true);
        if (service_envelope::succeeded(whole)) {
            // Only an array or object under "data" has to be gone. A scalar there, such as the
            // null in "escapes kept", is covered by the comparison of the dumps.
            if (whole.contains("data") && whole.at("data").is_structured()) {
                EXPECT_FALSE(skipped.contains("data"));
            }
            // Other arrays and objects at the top are dropped along with the data, because the
            // result must equal what readTopScalars keeps. Its result can be dereferenced here,
            // since malformed cases have already been passed over.
            EXPECT_EQ(skipped.dump(), readTopScalars(c.text)->dump());
        } else {
            // An answer that did not succeed comes back complete, nested values included, whatever
            // the flag says.
            EXPECT_EQ(skipped, whole);
        }
    }
}

// A tree past the nesting bound is refused when read whole; skipped, it is never built.
TEST(ResponseDecoding, NestingPastTheBoundIsRefusedOnlyWhereTheTreeIsBuilt) {
    // The table's "deep nesting" case, with 200 levels, is also read whole and must pass there, so
    // the bound lies somewhere between 200 and 20000 levels.
    const std::string text = R"({"code":200,"data":)" + nested(20000) + "}";
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    const QString contentType = QStringLiteral("application/json");
    EXPECT_THROW(decodeJsonBody(bytes, contentType, false), FormatException);
    // The walk still has to get through all 20000 levels to find the end of the object, so it must
    // not run out of stack on them.
    EXPECT_EQ(decodeJsonBody(bytes, contentType, true).dump(), R"({"code":200})");
}

}  // namespace
}  // namespace verdane
