// The poster's layout: text pages cut between lines, image pages after
// them, and the styled text of lists.
#include "features/course_services/presentation/widgets/summary_poster_document.h"

#include "core/error/platform_errors.h"

#include <QImage>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Builds poster documents straight from Markdown, with no app or window, and checks how the text
// is divided into pages, how attachments follow it and what the plain text holds. Slices are
// vertical ranges of one long text layout; each becomes a page, and every attachment adds one more
// after them. A page is exported by its index, so the order of the two kinds matters to callers.
TEST(SummaryPosterDocumentTest, PagesNeverCutALine) {
    QString markdown;
    for (int i = 0; i < 60; ++i) {
        markdown += QStringLiteral("Paragraph %1 of a long practice summary.\n\n").arg(i);
    }
    const SummaryPosterDocument document(QStringLiteral("Title"), QStringLiteral("Meta"), markdown,
                                         {{"img-1", "Report image 1"}, {"cert", "Completion certificate"}});
    const auto& slices = document.slices();
    ASSERT_GE(slices.size(), 3u);
    double previousEnd = 0;
    for (const auto& [start, end] : slices) {
        // Each slice starts exactly where the one before ended, so no text is lost or repeated
        // between pages.
        EXPECT_EQ(start, previousEnd);
        EXPECT_LE(end - start, SummaryPosterDocument::textHeight);
        previousEnd = end;
    }
    EXPECT_DOUBLE_EQ(previousEnd, document.textHeightTotal());
    const int textPages = static_cast<int>(slices.size());
    // With three slices, for example, there are five pages: indexes 0 to 2 are text, 3 is img-1
    // and 4 is cert.
    EXPECT_EQ(document.pages(), textPages + 2);
    EXPECT_FALSE(document.attachmentAt(textPages - 1));
    EXPECT_EQ(document.attachmentAt(textPages)->imageId, QStringLiteral("img-1"));
    EXPECT_EQ(document.attachmentAt(textPages + 1)->imageId, QStringLiteral("cert"));
    EXPECT_THROW(document.png(textPages, QString(), std::nullopt), StateError) << "an image page needs its image";
}

TEST(SummaryPosterDocumentTest, ListsNumberFromTheirStart) {
    const SummaryPosterDocument document(QStringLiteral("T"), QStringLiteral("M"),
                                         QStringLiteral("3. three\n4. four\n\n- bullet\n\n![alt text](attachment:a)"), {});
    const QString text = document.plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("3. three\n4. four\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("• bullet"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("alt text"))) << "an image shows only its alternative text";
    // The image in the Markdown adds no page; only the attachment list does, and it is empty here.
    EXPECT_EQ(document.pages(), 1);
}

TEST(SummaryPosterDocumentTest, AnEmptyTextStillHasOnePage) {
    const SummaryPosterDocument document(QString(), QString(), QString(), {});
    EXPECT_EQ(document.pages(), 1);
    QImage image;
    // Decoding the export shows that the single blank page is a real PNG of full size.
    EXPECT_TRUE(image.loadFromData(document.png(0, QString(), std::nullopt), "PNG"));
    EXPECT_EQ(image.size(), QSize(1080, 1620));
}

}  // namespace
}  // namespace verdane::test
