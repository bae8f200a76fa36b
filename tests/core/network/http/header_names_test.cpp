// Header names compare and lower as Qt's Unicode case rules do, ASCII or not.
#include "core/network/http/header_names.h"
#include "core/network/http/http_headers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// QString's own compare and toLower give the expected answers, so a new pair needs only its two
// inputs.
TEST(HeaderNames, CompareAndLowerAsQtDoes) {
    const QString kelvin = QStringLiteral("\u212A");  // folds to "k"
    const QString dottedI = QStringLiteral("\u0130");  // lowers to two units
    struct Case {
        QString a;
        QString b;
    };
    // "[" and "{" are 0x5B and 0x7B, "@" and "`" are 0x40 and 0x60: each pair differs only in bit
    // 0x20, as "A" and "a" do. A fold that sets this bit without checking for a letter first would
    // match them.
    const std::vector<Case> cases{
        {"Content-Type", "content-type"},
        {"ACCEPT", "accept"},
        {"Accept", "Accept-Language"},
        {"x-a", "x-b"},
        {"", ""},
        {"", "a"},
        {"[", "{"},  // neighbours of the letters stay apart
        {"@", "`"},
        {kelvin + "ey", "key"},
        {"k" + kelvin, "KK"},
        {dottedI, "i"},
        {QStringLiteral("\u00C9tag"), QStringLiteral("\u00E9TAG")},
        {QStringLiteral("stra\u00DFe"), "STRASSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a + " / " + c.b).toStdString());
        EXPECT_EQ(sameHeaderName(c.a, c.b), c.a.compare(c.b, Qt::CaseInsensitive) == 0);
        EXPECT_EQ(lowerHeaderName(c.a), c.a.toLower());
        EXPECT_EQ(lowerHeaderName(c.b), c.b.toLower());
    }
    EXPECT_TRUE(sameHeaderName(kelvin, QStringLiteral("K")));
}

TEST(HeaderNames, HeadersFindANameInAnyCase) {
    HttpHeaders headers{{"Content-Type", "a"}, {"X-Id", "b"}};
    // set replaces the value and also the spelling of the name, so the single entry left below
    // reads "content-TYPE".
    headers.set("content-TYPE", "c");
    headers.remove("x-id");
    ASSERT_EQ(headers.entries().size(), 1);
    EXPECT_EQ(headers.entries().first().name, "content-TYPE");
    EXPECT_EQ(headers.text("CONTENT-type"), "c");
    // A name one letter short must not match, so a prefix comparison would fail here.
    EXPECT_FALSE(headers.contains("Content-Typ"));
}

}  // namespace
}  // namespace verdane
