/*
 * Holds compactJson() to the exact bytes of the JSON library's own compact dump, with invalid
 * UTF-8 replaced. Each test builds values, encodes them both ways and compares the strings, so the
 * library is the reference and hardly any expected text is written out. The inputs go from whole
 * documents through every encodable code point to broken byte sequences, placed in values and, for
 * many of them, in keys as well.
 */
#include "core/json/compact_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace verdane {
namespace {

// What documents were stored as before: the library's compact encoding.
std::string libraryText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Encodes by hand, without checks: the caller must leave out surrogates and anything past
// U+10FFFF. U+4E2D, for example, takes the three-byte branch and gives E4 B8 AD.
std::string utf8Of(char32_t codePoint) {
    std::string out;
    if (codePoint < 0x80) {
        out.push_back(char(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(char(0xC0 | (codePoint >> 6)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(char(0xE0 | (codePoint >> 12)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (codePoint >> 18)));
        out.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    }
    return out;
}

TEST(CompactJson, DocumentsOfEveryKindAreWrittenAsTheLibraryWritesThem) {
    Json controls = Json::object();
    // Puts each control character, the zero byte included, first in a key and in the middle of a
    // value, so escaping is checked in both places.
    for (int byte = 0; byte < 0x20; ++byte) {
        controls[std::string(1, char(byte)) + "key"] = std::string("a") + char(byte) + "b";
    }
    const Json cases[] = {
        Json::object(),
        Json::array(),
        Json::parse(R"({"z":1,"a":{"b":[1,2.5,"中"],"c":{}},"n":null,"t":true,"f":false,"e":[]})"),
        Json::array({std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 0, -1}),
        Json::array({std::numeric_limits<std::uint64_t>::max(), std::uint64_t(0)}),
        Json::array({2.5, -0.0, 0.0, 0.1, 1e300, -1e-300, 3.0, 1.0 / 3, std::nan(""),
                     std::numeric_limits<double>::infinity()}),
        Json::parse(R"(["quote \" backslash \\ slash / tab \t line \n cr \r ff \f bs \b", "\u007f\u0080\u2028\ufffd"])"),
        controls,
        Json{{"名字", "护生 🙂"}, {"nested", Json::array({Json{{"深", Json::array({"🙃", 1, nullptr})}}})}},
        Json::binary({1, 2, 3}),
    };
    for (const Json& value : cases) {
        SCOPED_TRACE(libraryText(value));
        EXPECT_EQ(compactJson(value), libraryText(value));
    }
}

TEST(CompactJson, EveryCodePointIsWrittenAsTheLibraryWritesIt) {
    // In blocks of 4,096, each block once alone and once inside a document.
    for (char32_t first = 0; first <= 0x10FFFF; first += 0x1000) {
        std::string text;
        for (char32_t codePoint = first; codePoint < first + 0x1000 && codePoint <= 0x10FFFF; ++codePoint) {
            // Surrogates have no valid UTF-8 form, so they are left out here; their broken
            // encodings belong to the next test.
            if (codePoint < 0xD800 || codePoint > 0xDFFF) {
                text += utf8Of(codePoint);
            }
        }
        SCOPED_TRACE(std::to_string(first));
        ASSERT_EQ(compactJson(Json(text)), libraryText(Json(text)));
        // The block serves as an object key and as an array element, since keys and values both
        // need escaping.
        const Json document{{text, Json::array({text, 1})}};
        ASSERT_EQ(compactJson(document), libraryText(document));
    }
}

TEST(CompactJson, BytesThatAreNotUtf8AreReplacedAsTheLibraryReplacesThem) {
    // Every pair of bytes, alone and between plain and multi-byte text.
    for (int high = 0; high < 256; ++high) {
        for (int low = 0; low < 256; ++low) {
            // Brace initialisation from two characters keeps zero bytes, which a C string would
            // cut off.
            const std::string pair{char(high), char(low)};
            for (const std::string& text : {pair, "a" + pair + "中", "中" + pair}) {
                ASSERT_EQ(compactJson(Json(text)), libraryText(Json(text))) << high << " " << low;
            }
        }
    }
    // Three- and four-byte sequences around the edges of what is well formed:
    // overlong forms, surrogates, past U+10FFFF, cut short, at the end or not.
    const std::vector<unsigned char> leads{0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED,
                                           0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    // The values sit on the borders of the second byte: after E0, 9F is overlong and A0 valid;
    // after ED, 9F is valid and A0 begins the surrogates; after F4, 8F is valid and 90 passes
    // U+10FFFF.
    const std::vector<unsigned char> nexts{0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0};
    for (unsigned char lead : leads) {
        for (unsigned char second : nexts) {
            for (unsigned char third : nexts) {
                // A value of -1 adds no fourth byte, so a four-byte lead is then cut short.
                for (int fourth : {-1, 0x41, 0x80, 0xBF, 0xC0}) {
                    std::string text{char(lead), char(second), char(third)};
                    if (fourth >= 0) {
                        text.push_back(char(fourth));
                    }
                    // The sequence is tried at the end, before a plain letter, and between a quote
                    // and a backslash, where replacement and escaping meet.
                    for (const std::string& placed : {text, text + "z", "\"" + text + "\\"}) {
                        ASSERT_EQ(compactJson(Json(placed)), libraryText(Json(placed)))
                            << int(lead) << " " << int(second) << " " << int(third) << " " << fourth;
                        const Json keyed{{placed, placed}};
                        ASSERT_EQ(compactJson(keyed), libraryText(keyed));
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace verdane
