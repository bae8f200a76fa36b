/*
 * Checks how the raw header block of a response is turned into named values, a single header, a
 * body length and a status message. The inputs are literal strings that begin with a status line,
 * so no service or library takes part. Parsing all headers and looking up one of them are separate
 * functions, and one test holds their results against each other. The length rules run as a
 * parameterised suite in which a null expectation means that parsing must throw.
 */
#include "core/network/windows_http/parse_windows_headers.h"

#include "core/error/data_format_exception.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(ParseWindowsHeaders, ReadsLowerCasedNamesTrimmedValuesInOrder) {
    const QString raw = QStringLiteral(
        "HTTP/1.1 200 OK\r\n"
        "Content-Type:  application/json \r\n"
        "Set-Cookie: a=1\r\n"
        "no colon here\r\n"
        ": starts with a colon\r\n"
        "SET-COOKIE: b=2\r\n"
        "X-Empty:\r\n"
        "\r\n");
    const HttpResponseHeaders headers = parseWindowsHeaders(raw);
    EXPECT_EQ(headers.value("content-type"), QStringList{"application/json"});
    EXPECT_EQ(headers.value("set-cookie"), (QStringList{"a=1", "b=2"}));
    // A header with nothing after its colon is kept with one empty value, which differs from a
    // header that is absent.
    EXPECT_EQ(headers.value("x-empty"), QStringList{""});
    // Three names remain from six lines: the two cookies share one entry, and the lines without a
    // name or without a colon are left out.
    EXPECT_EQ(headers.size(), 3);
}

TEST(ParseWindowsHeaders, StatusLineIsNeverAHeader) {
    // The status line holds a colon on purpose. Splitting each line at its colon would make a
    // header out of it.
    const HttpResponseHeaders headers = parseWindowsHeaders(QStringLiteral("HTTP/1.1 200 OK: fine\r\nA: 1\r\n"));
    EXPECT_EQ(headers.keys(), QStringList{"a"});
}

// The worker's look-up of one header agrees with parsing them all.
TEST(ParseWindowsHeaders, SingleHeaderLookUpAgreesWithTheParsedHeaders) {
    const QString raw = QStringLiteral(
        "HTTP/1.1 200 Content-Type: not a header\r\n"
        "content-TYPE:  application/json; charset=utf-8 \r\n"
        "Set-Cookie: a=1\r\n"
        "SET-COOKIE: b=2\r\n"
        "X-Empty:\r\n"
        "no colon here\r\n"
        "\r\n");
    HttpResponse parsed;
    parsed.headers = parseWindowsHeaders(raw);
    // Covers a name in another case, a repeated header, an empty value, an absent name and a line
    // without a colon. The comparison fixes no result of its own; it requires both ways to give
    // the same one.
    for (const QString name : {"Content-Type", "set-cookie", "x-empty", "x-absent", "no colon here"}) {
        EXPECT_EQ(windowsSingleHeader(raw, name), parsed.singleHeader(name)) << name.toStdString();
    }
    EXPECT_EQ(windowsSingleHeader(raw, "content-type"), QStringLiteral("application/json; charset=utf-8"));
    EXPECT_EQ(windowsSingleHeader(QStringLiteral("HTTP/1.1 200 OK"), "content-type"), std::nullopt);
}

struct LengthCase {
    const char* lines;
    const char* expected;  // nullptr: refused
};

class ResponseLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ResponseLength, AgreeingPartsBecomeOneValue) {
    const LengthCase& c = GetParam();
    // The status line goes in front because the first line is not read as a header; without it the
    // length under test would be skipped.
    const QString raw = QStringLiteral("HTTP/1.1 200 OK\r\n") + QString::fromUtf8(c.lines);
    if (c.expected) {
        EXPECT_EQ(parseWindowsHeaders(raw).value("content-length"), QStringList{QString::fromUtf8(c.expected)});
        return;
    }
    try {
        parseWindowsHeaders(raw);
        // Reached if the parser did not throw, so a wrongly accepted length fails with its text in
        // the message.
        FAIL() << "accepted " << c.lines;
    } catch (const DataFormatException& e) {
        EXPECT_EQ(e.operation(), DataOperation::windowsResponseLength);
        EXPECT_EQ(e.message(), QStringLiteral("服务器响应格式不正确"));
    }
}

// Parts count as equal by number, and the number is written back plainly: "007" gives "7". The
// comma in "5," leaves an empty part, which is refused like an empty header. The last value has
// twenty digits and is larger than a 64-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseLength,
    ::testing::Values(LengthCase{"Content-Length: 5\r\n", "5"}, LengthCase{"Content-Length: 5, 5\r\n", "5"},
                      LengthCase{"Content-Length: 5\r\ncontent-length: 5\r\n", "5"},
                      LengthCase{"Content-Length: 007\r\n", "7"}, LengthCase{"Content-Length: 5, 6\r\n", nullptr},
                      LengthCase{"Content-Length: 5\r\nContent-Length: 6\r\n", nullptr},
                      LengthCase{"Content-Length: abc\r\n", nullptr}, LengthCase{"Content-Length: -5\r\n", nullptr},
                      LengthCase{"Content-Length: 5,\r\n", nullptr}, LengthCase{"Content-Length:\r\n", nullptr},
                      LengthCase{"Content-Length: 99999999999999999999\r\n", nullptr}));

TEST(WindowsStatusMessage, DropsVersionAndCode) {
    EXPECT_EQ(windowsStatusMessage(QStringLiteral("HTTP/1.1 404 Not Found\r\nA: 1\r\n")), QStringLiteral("Not Found"));
    // A status line that ends after its code gives an empty message. Qt compares a null and an
    // empty string as equal, so either would do.
    EXPECT_EQ(windowsStatusMessage(QStringLiteral("HTTP/1.1 200\r\n")), QString());
}

}  // namespace
}  // namespace verdane
