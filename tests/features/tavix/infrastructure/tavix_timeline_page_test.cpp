// The history walk's page read from an answer's text, beside the same answer
// decoded whole and read as a document: the same page, or the same failure.
#include "features/tavix/infrastructure/tavix_timeline_page.h"

#include "core/error/platform_errors.h"
#include "core/network/http/response_decoding.h"

#include <gtest/gtest.h>

#include <variant>

namespace verdane {
namespace {

using Outcome = std::variant<TavixTimelinePage, std::string>;

// Runs a reading and turns its result into a value: the page itself, or a text naming the failure.
// Both ways of reading can then be compared without caring which of them threw.
template <typename Read>
Outcome outcomeOf(Read read) {
    try {
        return read();
    } catch (...) {
        // The exception pointer is kept because errorText takes one. Rethrowing it inside the
        // inner try gives a typed reference as well. An exception not derived from std::exception
        // escapes and fails the test.
        const std::exception_ptr failure = std::current_exception();
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            // typeid on the reference gives the thrown class, not std::exception, so two failures
            // are equal only when both class and message agree.
            return std::string(typeid(error).name()) + ": " + errorText(failure).toStdString();
        }
    }
}

// With true as the last argument, a successful answer is decoded without its data, and the page is
// read from the raw bytes. The view points into answer, which has to live until the call returns.
Outcome fromText(const QByteArray& answer) {
    return outcomeOf([&] {
        const Json body = decodeJsonBody(answer, QStringLiteral("application/json"), true);
        return tavixTimelinePage(body, std::string_view(answer.constData(), std::size_t(answer.size())));
    });
}

// The yardstick: the whole body is decoded, data included, and the page is read from that document
// alone.
Outcome fromDocument(const QByteArray& answer) {
    return outcomeOf([&] { return tavixTimelinePage(decodeJsonBody(answer, QStringLiteral("application/json"), false)); });
}

TEST(TavixTimelinePageTest, TheTextReadsAsTheWholeDocument) {
    // 300 lists inside one another, put into an otherwise ordinary answer below.
    const QByteArray deep = QByteArray(300, '[') + QByteArray(300, ']');
    const std::pair<const char*, QByteArray> cases[] = {
        {"a plain page",
         R"({"code":200,"data":{"content":[{"recordId":"r-1","checkinId":3,"checkinName":"Walk","submittedAt":100},
             {"recordId":"r-2","checkinId":4,"checkinName":"Read","submittedAt":null,"answers":{"a":[1,{"b":2}]}}],
             "number":1,"totalPages":7,"last":false},"message":"ok"})"},
        {"values in other forms",
         R"({"code":200,"data":{"content":[{"recordId":12,"checkinId":"5","checkinName":true,"submittedAt":"250"},
             {"recordId":"r","checkinId":2.9,"submittedAt":99.7},{}],"totalPages":"3","last":0}})"},
        {"escaped texts", R"({"code":200,"data":{"content":[{"recordId":"r\"1","checkinId":1,"checkinName":"Caf\u00e9 \ud83d\ude00"}],"last":true}})"},
        {"a key written with an escape", R"({"code":200,"data":{"content":[{"check\u0069nId":8,"recordId":"x"}],"last":true}})"},
        {"a record that is no object", R"({"code":200,"data":{"content":[42,{"recordId":"y","checkinId":1}],"last":true}})"},
        {"repeated keys keep their last value",
         R"({"code":200,"data":{"content":[{"recordId":"old"}],"content":[{"recordId":"a","checkinId":1,"checkinId":2}],
             "totalPages":1,"totalPages":4},"data":{"content":[{"recordId":"last","checkinId":9}],"last":false}})"},
        {"data that is no object", R"({"code":200,"data":[1,2,3]})"},
        {"data that is null", R"({"code":200,"data":null})"},
        {"no data", R"({"code":200})"},
        {"a scalar data before an object one", R"({"code":200,"data":1,"data":{"content":[{"recordId":"z"}]}})"},
        {"content that is no list", R"({"code":200,"data":{"content":{"recordId":"a"},"totalPages":2,"last":false}})"},
        {"paging in containers", R"({"code":200,"data":{"content":[],"totalPages":[3],"last":{"x":1}}})"},
        {"a code in text", R"({"code":"200","data":{"content":[{"recordId":"t","checkinId":1}],"totalPages":1}})"},
        {"a code as a real", R"({"code":200.0,"data":{"content":[{"recordId":"t","checkinId":1}]}})"},
        {"a refusal", R"({"code":500,"message":"busy","errorCode":"E1","data":{"content":[]}})"},
        {"a time out of range", R"({"code":200,"data":{"content":[{"recordId":"a","submittedAt":9000000000000000}]}})"},
        {"a time of an unsigned integer out of range", R"({"code":200,"data":{"content":[{"recordId":"a","submittedAt":18446744073709551615}]}})"},
        {"nesting deeper than the reader goes", R"({"code":200,"data":{"content":[],"extra":)" + deep + "}}"},
        {"a body that is no object", R"([{"code":200}])"},
        {"a body that is no JSON", R"({"code":200,"data":{"content":[})"},
    };
    for (const auto& [name, answer] : cases) {
        const Outcome expected = fromDocument(answer);
        const Outcome read = fromText(answer);
        // Index 0 is a page and 1 is a failure. A mismatch is reported here, and the branches
        // below then skip the comparison, so std::get cannot throw.
        EXPECT_EQ(read.index(), expected.index()) << name;
        if (const auto* page = std::get_if<TavixTimelinePage>(&expected); page && read.index() == 0) {
            const TavixTimelinePage& got = std::get<TavixTimelinePage>(read);
            // Size, totalPages and last are checked one by one to tell more in a failed run. The
            // equality check after them covers the whole page.
            EXPECT_EQ(got.content.size(), page->content.size()) << name;
            EXPECT_EQ(got.totalPages, page->totalPages) << name;
            EXPECT_EQ(got.last, page->last) << name;
            EXPECT_TRUE(got == *page) << name;
        } else if (const auto* failure = std::get_if<std::string>(&expected); failure && read.index() == 1) {
            // Same exception class and same message, as outcomeOf joined them.
            EXPECT_EQ(std::get<std::string>(read), *failure) << name;
        }
    }
}

// The common answer is read from its text: a page the text walk reads gives
// its records though the decoded answer holds no data at all.
TEST(TavixTimelinePageTest, ASuccessfulAnswerIsReadFromItsText) {
    const QByteArray answer = R"({"code":200,"data":{"content":[{"recordId":"r-1","checkinId":3,"checkinName":"Walk"}],"totalPages":2,"last":false}})";
    const Json body = decodeJsonBody(answer, QStringLiteral("application/json"), true);
    // If the decoded body held the data, the checks below would pass without the text being read
    // at all, so the test stops here.
    ASSERT_FALSE(body.contains("data"));
    const TavixTimelinePage page = tavixTimelinePage(body, std::string_view(answer.constData(), std::size_t(answer.size())));
    ASSERT_EQ(page.content.size(), 1);
    EXPECT_EQ(page.content[0].recordId, QStringLiteral("r-1"));
    EXPECT_EQ(page.content[0].checkinId, 3);
    EXPECT_EQ(page.content[0].checkinName, QStringLiteral("Walk"));
    EXPECT_EQ(page.totalPages, 2);
    EXPECT_FALSE(page.last);
}

}  // namespace
}  // namespace verdane
