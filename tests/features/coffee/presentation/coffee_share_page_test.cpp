// The share page over the real layout: a short review is one long image of
// its text height plus the two bands; a long one in the poster layout is cut
// only between lines, each image carries its number, and saving writes
// labelled 1080-pixel PNGs one after the other until the save is refused.
#include "core/file/dialogs/features_channel_handler.h"
#include "core/file/features_channel.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/widgets/share/share_canvas.h"
#include "features/coffee/presentation/pages/coffee_share_page.h"
#include "features/messages/presentation/pages/analysis_result_view.h"
#include "tests/features/coffee/presentation/coffee_views_fixture.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Checks how the share page measures a review, divides it into images and saves them. open()
// returns once the save button is enabled, and from then on the height, the line boxes and the
// sheets can be compared with each other. This long text feeds the tests that need several
// posters, while short texts cover the single image. Changing the layout rebuilds the sheets from
// the same measurement, which the last test confirms after its save was refused.
QString longReview() {
    QString text = QStringLiteral("# 今天的回顾\n\n");
    // Thirty numbered paragraphs are enough for the three or more posters that the saving test
    // needs.
    for (int i = 1; i <= 30; ++i) {
        text += QStringLiteral("第 %1 段：把日常的小事慢慢看清，留意自己在每一次选择里真正想要的东西，"
                               "也给别人和自己多一点耐心与温柔。\n\n")
                    .arg(i);
    }
    return text + QStringLiteral("> 留一点时间，听听自己。\n");
}

class CoffeeSharePageTest : public CoffeeViewsTest {
protected:
    CoffeeSharePage* open(const QString& output) {
        auto* page = show(new CoffeeSharePage(container(), QStringLiteral("zavoDaily"), output,
                                              QStringLiteral("2025-12-06 21:46")));
        EXPECT_TRUE(spinUntil([&] { return page->saveButton()->isEnabled(); }));
        return page;
    }
    // Gives an empty text when no bar is showing, so a missing message fails a comparison instead
    // of crashing.
    QString snackText() {
        const auto* bar = window->findChild<RefreshSnackBar*>();
        return bar ? bar->text() : QString();
    }
};

TEST_F(CoffeeSharePageTest, AShortReviewIsOneLongImage) {
    auto* page = open(QStringLiteral("一段简短的回顾。"));
    // The height is optional and dereferenced below, so a page without a measurement has to stop
    // the test here.
    ASSERT_TRUE(page->measuredHeight());
    ASSERT_EQ(page->sheets().size(), 1u);
    // The two bands take 400 together, and the text height is rounded up so that no part of a line
    // is lost: a height of 212.3 would give 213 + 400 = 613.
    EXPECT_EQ(page->sheets().front()->height(), int(std::ceil(*page->measuredHeight())) + 400);
    EXPECT_EQ(page->saveButton()->text(), "保存到相册");
    const auto* code = page->sheets().front()->findChild<QLabel*>(QStringLiteral("coffee-share-code-line"));
    ASSERT_NE(code, nullptr);
    // A single image carries no "1 / 1"; the number appears only when there are several.
    EXPECT_FALSE(code->text().contains(" / ")) << code->text().toStdString();
}

// The share button of an analysis result opens this page, not the placeholder.
TEST_F(CoffeeSharePageTest, AnAnalysisResultIsSharedThroughThisPage) {
    // The provider holds a builder function whose result is only known as a general widget, so the
    // cast below is what proves which page it makes.
    const AnalysisSharePage build = *container().read(analysisSharePageProvider);
    auto* page = show(build(container(), QStringLiteral("Analysis"), QStringLiteral("一段分析。"), QStringLiteral("2025-12-06 21:46")));
    auto* share = qobject_cast<CoffeeSharePage*>(page);
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(spinUntil([&] { return share->saveButton()->isEnabled(); }));
}

// The measured height holds every line, and each image paints the review laid out as it was measured.
TEST_F(CoffeeSharePageTest, TheImagesHoldTheWholeReviewAsMeasured) {
    const QString threeParagraphs = QStringLiteral(
        "今天先把桌面收拾干净，再泡一杯咖啡，给自己十分钟安静地想想接下来要做的事。\n\n"
        "下午的会议比预想的顺利，把问题一条条写下来以后，大家很快就找到了分工。\n\n"
        "晚上散步时想到，慢一点并不等于落后，留意每一个小进步，也是在往前走。");
    for (const QString& review : {threeParagraphs, longReview()}) {
        // Names the review in failure messages by its first 12 characters, since both run through
        // the same checks.
        SCOPED_TRACE(review.left(12).toStdString());
        auto* page = open(review);
        ASSERT_TRUE(page->measuredHeight());
        const double measured = *page->measuredHeight();
        ASSERT_FALSE(page->lineBoxes().empty());
        double lastBottom = 0;
        for (const QRectF& line : page->lineBoxes()) {
            // Takes the largest bottom edge instead of the last box, so the check does not rely on
            // the order of the boxes.
            lastBottom = std::max(lastBottom, line.bottom());
        }
        EXPECT_LE(lastBottom, measured + 0.5) << "the last line's box lies inside the image";
        // Together with the check above, this lets the text end at most 80 above the measured
        // height: neither cut off nor followed by a large gap.
        EXPECT_GT(lastBottom, measured - 80) << "the image ends with the text";
        for (ShareCanvas* sheet : page->sheets()) {
            const auto* painted = sheet->findChild<QTextBrowser*>(QStringLiteral("coffee-share-review"));
            ASSERT_TRUE(painted);
            // A document taller than its viewport would have lines hidden, which happens if it
            // wraps at another width than the one measured.
            EXPECT_NEAR(painted->document()->size().height(), painted->viewport()->height(), 1.0)
                << "the painted review fills its window exactly";
            // Each sheet holds the review at its full height, not just its own part.
            EXPECT_NEAR(painted->height(), measured, 1.0);
        }
        // Removes the page before the next review is opened, so the two never share the window.
        delete page;
    }
}

TEST_F(CoffeeSharePageTest, PostersCutBetweenLinesAndSavingStopsAtTheFirstRefusal) {
    auto* page = open(longReview());
    // Kept for the end of the test, where the long layout must return to the same number of
    // images.
    const std::size_t longImages = page->sheets().size();
    page->setPoster(true);
    const auto slices = page->slices();
    // The third sheet is read by index and the third save is refused, so fewer than three slices
    // would make the rest meaningless.
    ASSERT_GE(slices.size(), 3u);
    ASSERT_EQ(page->sheets().size(), slices.size());
    // Leaves out the last slice, whose end is the end of the review and not a cut between lines.
    for (std::size_t i = 0; i + 1 < slices.size(); ++i) {
        const double cut = slices[i].second;
        EXPECT_LE(cut - slices[i].first, CoffeeSharePage::posterSlice);
        for (const QRectF& line : page->lineBoxes()) {
            // A line is cut if it starts above the cut and ends below it, with 0.5 allowed for
            // rounding. A line from 700 to 730 fails with a cut at 715 but passes with one at 730.
            EXPECT_FALSE(line.top() < cut - 0.5 && line.bottom() > cut + 0.5)
                << "a line from " << line.top() << " to " << line.bottom() << " is cut at " << cut;
        }
    }
    for (ShareCanvas* sheet : page->sheets()) {
        EXPECT_EQ(sheet->height(), CoffeeSharePage::posterHeight);
    }
    const auto* third = page->sheets()[2]->findChild<QLabel*>(QStringLiteral("coffee-share-code-line"));
    EXPECT_TRUE(third->text().endsWith(QStringLiteral("    3 / %1").arg(slices.size()))) << third->text().toStdString();
    EXPECT_EQ(page->saveButton()->text(), QStringLiteral("保存全部 %1 张到相册").arg(slices.size()));

    QTemporaryDir folder;
    // The runner's save asks where each image goes; the third is cancelled.
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    container().read(platformMessengerProvider)->setMethodCallHandler(kFeaturesChannel, featuresChannelHandler(dialogs));
    // Answers are used in order, one for each image, and nullopt stands for a cancelled dialog.
    dialogs->answers = {folder.filePath("1.png"), folder.filePath("2.png"), std::nullopt};
    await(page->save());
    EXPECT_EQ(snackText().toStdString(), "已保存 2 张。请允许保存到相册后重试");
    // Two saved and one refused make three questions, however many posters there are; the rest are
    // not asked about.
    EXPECT_EQ(dialogs->asked.size(), 3) << "one image at a time, stopping at the refusal";
    for (const char* name : {"1.png", "2.png"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        // In a PNG the chunk type tEXt is directly followed by its keyword, so this finds a text
        // chunk whose keyword starts with AIGC.
        EXPECT_TRUE(bytes.contains("tEXtAIGC")) << name;
        const QImage image = QImage::fromData(bytes, "PNG");
        EXPECT_EQ(image.width(), 1080) << name;
        EXPECT_EQ(image.height(), 1440) << name;
    }
    // The refusal must clear the saving state too, or the page would stay busy after a cancelled
    // dialog.
    EXPECT_FALSE(page->saving());
    // Back to the long layout: the same measurement, fewer images.
    const double measured = *page->measuredHeight();
    page->setPoster(false);
    // Compared exactly, without tolerance, because the layout change must reuse the measurement
    // and not repeat it.
    EXPECT_EQ(*page->measuredHeight(), measured);
    EXPECT_EQ(page->sheets().size(), longImages);
}

}  // namespace
}  // namespace verdane::test
