// The order of a summary's text, images and certificate, on the page and on the poster.
#include "features/course_services/domain/course_summary_document.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using Kind = CourseSummaryBlock::Kind;

// Splits a summary into ordered blocks for the page and into image pages for the poster, and
// compares both with lists written by hand. The shared input names image a twice and includes the
// certificate among the images, so each test also covers removing duplicates and moving the
// certificate to the end. Only the text changes between tests.
Json summaryWith(const char* content) {
    return Json{{"content", content},
                {"images", Json::array({Json{{"mediaId", "a"}}, Json{{"mediaId", "b"}}, Json{{"mediaId", "cert"}},
                                        Json{{"mediaId", "a"}}})},
                {"certificateMediaId", "cert"}};
}

TEST(CourseSummaryDocumentTest, InlineImagesStayInlineAndTheCertificateComesLast) {
    const std::vector<CourseSummaryBlock> blocks =
        courseSummaryBlocks(summaryWith("Intro\n\n![chart](attachment:b)\n\nMiddle ![c](attachment:cert) end\n"
                                        "![web](https://example.com/x.png)"));
    ASSERT_EQ(blocks.size(), 7u);
    EXPECT_EQ(blocks[0].markdown, QStringLiteral("Intro\n\n"));
    // The position is the image's place in the images list counted from 1, not its order in the
    // text: b comes first in the text but is second in the list.
    EXPECT_EQ(blocks[1], (CourseSummaryBlock{.kind = Kind::image, .imageId = "b", .position = 2}));
    EXPECT_EQ(blocks[2].kind, Kind::markdown);
    EXPECT_TRUE(blocks[2].markdown.contains("Middle"));
    EXPECT_TRUE(blocks[3].markdown.contains("end\n![web](https://example.com/x.png)"))
        << "an inline certificate is left out there; an external image stays in the text";
    EXPECT_EQ(blocks[4].kind, Kind::image) << "an image the text never names follows it";
    EXPECT_EQ(blocks[4].imageId, QStringLiteral("a"));
    EXPECT_EQ(blocks[4].position, 1);
    EXPECT_EQ(blocks[5].kind, Kind::certificateHeading);
    EXPECT_TRUE(blocks[6].certificate);
}

TEST(CourseSummaryDocumentTest, CertificateHeadingAndUnlistedCertificates) {
    std::vector<CourseSummaryBlock> blocks = courseSummaryBlocks(summaryWith("Text"));
    // The text, images a and b, the heading and the certificate make five blocks; the second a
    // adds none.
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[1].imageId, QStringLiteral("a"));
    EXPECT_EQ(blocks[2].imageId, QStringLiteral("b"));
    EXPECT_EQ(blocks[3].kind, Kind::certificateHeading);
    EXPECT_EQ(blocks[4], (CourseSummaryBlock{.kind = Kind::image, .imageId = "cert", .certificate = true, .position = 3}));

    Json unlisted = summaryWith("Text");
    // The certificate id now matches no listed image, so there is no heading and "cert" is treated
    // as an ordinary image.
    unlisted["certificateMediaId"] = "missing";
    blocks = courseSummaryBlocks(unlisted);
    for (const CourseSummaryBlock& block : blocks) {
        EXPECT_NE(block.kind, Kind::certificateHeading);
        EXPECT_FALSE(block.certificate);
    }
    EXPECT_EQ(blocks.size(), 4u) << "text and the three listed images, none of them a certificate";
}

TEST(CourseSummaryDocumentTest, PosterImagePages) {
    Json summary = summaryWith("![chart](attachment:a)");
    // The text shows a inline, yet a still gets its own page. The four entries in the list give
    // three pages because the repeated a is dropped.
    EXPECT_EQ(summaryPosterImages(summary), (std::vector<SummaryPosterImage>{{"a", false, 1}, {"b", false, 2}, {"cert", true, 3}}))
        << "every image gets a page, also an inline one, and the certificate is last";
}

}  // namespace
}  // namespace verdane::test
