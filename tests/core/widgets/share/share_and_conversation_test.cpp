/*
 * Checks the functions that cut a share picture into slices and encode it as JPEG, then the layout
 * that divides a height between headers, messages and a composer. The encoding tests take their
 * input from pngWith and run it through the direct and background encoders, with the in-memory
 * encoder held to the same results. The layout tests first pin the static height limits and line
 * counts, then measure real widgets once they have been shown and the event loop has run.
 */
#include "core/error/platform_errors.h"
#include "core/widgets/controls/conversation_layout.h"
#include "core/widgets/share/share_image_layout.h"
#include "tests/support/async.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace verdane {
namespace {

// Slices are start and end pairs that follow on without gaps from 0 to the total. A height of 0
// still gives one slice, {0, 0}, so the result is not empty even with nothing to draw.
TEST(ShareImageSlicesTest, CutsAboveStraddlingItemsAndThroughTallOnes) {
    using Slices = std::vector<ShareImageSlice>;
    struct Case {
        std::vector<QRectF> items;
        double total;
        Slices expected;
    };
    // With a limit of 600, an item from 550 to 650 crosses the first cut, so the cut moves up to
    // 550. The next slice could reach 1150 but stops at the total, 1000. An item from 0 to 1500
    // offers no top to move to, so it is cut at 600 and 1200.
    const std::vector<Case> cases{
        {{}, 0, {{0, 0}}},
        {{QRectF(0, 100, 10, 400)}, 500, {{0, 500}}},                // shorter than a slice
        {{QRectF(0, 550, 10, 100)}, 1000, {{0, 550}, {550, 1000}}},  // straddles the limit
        // Two overlapping straddlers: the higher top wins.
        {{QRectF(0, 500, 10, 200), QRectF(0, 580, 10, 100)}, 1000, {{0, 500}, {500, 1000}}},
        {{QRectF(0, 0, 10, 1500)}, 1500, {{0, 600}, {600, 1200}, {1200, 1500}}},  // taller than a slice
        {{QRectF(0, 400, 10, 200)}, 1000, {{0, 600}, {600, 1000}}},               // ends exactly at the limit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shareImageSlices(c.items, c.total, 600), c.expected) << c.total;
    }
    // A slice height that would never advance is refused instead of cutting forever.
    for (double sliceHeight : {0.0, -10.0, std::nan("")}) {
        // NaN has its own case because every ordered comparison with it is false, so a plain "not
        // above zero" test written as <= 0 would let it through.
        EXPECT_THROW(shareImageSlices({}, 1000, sliceHeight), ArgumentError) << sliceHeight;
    }
}

// Builds a 60 by 40 PNG of one colour. With nullopt no text key is set at all, which differs from
// a label that is an empty string.
QByteArray pngWith(const std::optional<QString>& label) {
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(QColor(0x37, 0x76, 0x53));
    if (label)
        image.setText(QStringLiteral("AIGC"), *label);
    // The buffer writes straight into these bytes through a pointer, so they are declared first
    // and outlive it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt's PNG writer stores the image's text keys as text chunks, which is how the label gets
    // into the encoded input.
    image.save(&buffer, "png");
    return bytes;
}

TEST(EncodeShareJpegTest, KeepsTheAiLabelAndRefusesNonPng) {
    const QByteArray plain = test::await(encodeShareJpegInBackground(pngWith(std::nullopt)));
    // An assertion rather than an expectation, because these bytes serve again below as the input
    // that is a valid image but not a PNG.
    ASSERT_TRUE(plain.startsWith("\xFF\xD8"));
    EXPECT_FALSE(plain.contains("AIGC"));
    EXPECT_EQ(QImage::fromData(plain, "jpeg").size(), QSize(60, 40));
    const QString label = QStringLiteral(R"({"Label":"1"})");
    const QByteArray labelled = encodeShareJpeg(pngWith(label));
    EXPECT_TRUE(labelled.startsWith("\xFF\xD8\xFF\xE1"));  // APP1 right after the start marker
    EXPECT_TRUE(labelled.contains("AIGC"));
    EXPECT_EQ(QImage::fromData(labelled, "jpeg").size(), QSize(60, 40));
    // Refused on the caller's thread and on the worker alike, with the same failure.
    const std::function<QByteArray(QByteArray)> encoders[] = {
        [](QByteArray png) { return encodeShareJpeg(png); },
        [](QByteArray png) { return test::await(encodeShareJpegInBackground(std::move(png))); },
    };
    for (const auto& encode : encoders) {
        // The first input cannot be decoded at all, while the second is a sound JPEG, so being
        // readable as an image is not enough. Two encoders and two inputs make four refusals.
        for (const QByteArray& notPng : {QByteArray("not an image"), plain /* a JPEG */}) {
            try {
                encode(notPng);
                ADD_FAILURE() << "accepted";
            } catch (const FormatException& e) {
                EXPECT_EQ(e.message(), QStringLiteral("图片生成失败"));
            } catch (...) {
                // Catching everything else turns a wrong exception type into a recorded failure,
                // and the remaining pairs still run.
                ADD_FAILURE() << "not a FormatException";
            }
        }
    }
}

// The source here is premultiplied while pngWith uses plain ARGB32. The fill is opaque, so both
// formats hold the same colour values and the results can be compared directly.
TEST(EncodeShareJpegTest, AnImageInMemoryIsEncodedAsItsPngWouldBe) {
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x37, 0x76, 0x53));
    const QString label = QStringLiteral(R"({"Label":"1"})");
    EXPECT_EQ(encodeShareJpegImage(image), encodeShareJpeg(pngWith(std::nullopt)));
    const QByteArray labelled = encodeShareJpegImage(image, label);
    EXPECT_TRUE(labelled.startsWith("\xFF\xD8\xFF\xE1"));
    EXPECT_TRUE(labelled.contains("AIGC"));
    // The unlabelled pair is compared byte for byte, this labelled pair by its decoded pixels.
    EXPECT_EQ(QImage::fromData(labelled, "jpeg"), QImage::fromData(encodeShareJpeg(pngWith(label)), "jpeg"));
    try {
        // A null image has to fail with the same exception and message as unreadable PNG bytes.
        encodeShareJpegImage(QImage());
        ADD_FAILURE() << "an empty capture was encoded";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("图片生成失败"));
    }
}

TEST(ConversationLayoutTest, LimitsAndInputLinesFollowTheHeight) {
    struct Case {
        double height;
        bool headers;
        double header, composer;
    };
    // With headers, 200 gives a quarter (50) to the headers and half (100) to the composer, and
    // 800 scales alike. Without headers their share is 0. At 100 the composer may take 76, more
    // than half, and at 20 nothing is left for it.
    for (const Case& c :
         {Case{200, true, 50, 100}, Case{100, false, 0, 76}, Case{20, false, 0, 0}, Case{800, true, 200, 400}}) {
        const auto limits = ConversationLayout::limitsFor(c.height, c.headers);
        EXPECT_DOUBLE_EQ(limits.header, c.header) << c.height;
        EXPECT_DOUBLE_EQ(limits.composer, c.composer) << c.height;
    }
    // Each pair of neighbours sits on either side of a step: two lines start at exactly 300 and
    // five at exactly 500.
    const std::vector<std::pair<double, int>> lines{{299, 1}, {300, 2}, {499, 2}, {500, 5}};
    for (const auto& [height, expected] : lines)
        EXPECT_EQ(ConversationLayout::inputLinesFor(height), expected);
}

// The window's 900 would allow five lines, so the answers 2 at 400 and 1 at 250 can only come from
// the layout's own height.
TEST(ConversationLayoutTest, ComposersSeeTheLayoutHeightNotTheWindow) {
    QWidget window;
    window.resize(800, 900);
    auto* composer = new QLabel(QStringLiteral("composer"));
    auto* layout = new ConversationLayout({new QLabel(QStringLiteral("header"))},
                                          new QLabel(QStringLiteral("messages")), composer, &window);
    layout->setGeometry(0, 0, 800, 400);
    window.show();
    QTest::qWait(5);
    EXPECT_EQ(ConversationLayout::inputLines(composer), 2);
    layout->setGeometry(0, 0, 800, 250);
    EXPECT_EQ(ConversationLayout::inputLines(composer), 1);
    // Declared after the window, so it is destroyed first and leaves its parent's child list
    // before the window deletes its children.
    QLabel outside(&window);
    EXPECT_EQ(ConversationLayout::inputLines(&outside), 5);  // the 900-high window
}

TEST(ConversationLayoutTest, AComposerThatGrowsTakesMoreHeightUpToItsLimit) {
    auto* composer = new QLabel(QStringLiteral("one line"));
    ConversationLayout layout({}, new QLabel(QStringLiteral("messages")), composer);
    layout.resize(800, 600);  // composer limit 300
    layout.show();
    QTest::qWait(5);
    // A scroll area puts its widget inside a viewport, so the area is the composer's grandparent.
    auto* area = qobject_cast<QScrollArea*>(composer->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    const int oneLine = area->maximumHeight();
    composer->setText(QStringLiteral("typed\nmore\nlines\nof\ntext"));
    // The new height arrives through the event loop, not within setText, hence the wait for up to
    // a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->maximumHeight() > oneLine; }, 1000));
    composer->setText(QString(60, QChar('\n')));
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->maximumHeight() == 300; }, 1000));
}

// A view whose content wants `height`.
QWidget* contentOf(int height) {
    // Returned without a parent, so the caller must hand it to something that owns it. The margins
    // are cleared because the style's defaults would add to the wanted height.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(height);
    return content;
}

// Beside a real message list, which would take any height, the headers and
// the composer still get as much as their content wants up to their limits.
TEST(ConversationLayoutTest, HeadersAndComposerHoldTheirHeightBesideAMessageList) {
    // In the first row the limits at 800 are 200 and 400, so the header keeps its 120, the
    // composer is cut from 574 to 400, and the messages get the remaining 280.
    const struct {
        int height, header, composer;
    } cases[] = {{800, 120, 574}, {800, 0, 574}, {300, 120, 60}, {206, 0, 574}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " high, header " << c.header << ", composer " << c.composer);
        auto* model = new QStringListModel(QStringList(200, QStringLiteral("message")));
        auto* messages = new QListView;
        messages->setModel(model);
        QList<QWidget*> headers;
        if (c.header > 0)
            headers << contentOf(c.header);
        ConversationLayout layout(headers, messages, contentOf(c.composer));
        // A view does not own its model, so the model is tied to the layout and goes away with it
        // at the end of each pass.
        model->setParent(&layout);
        layout.resize(600, c.height);
        layout.show();
        QTest::qWait(10);
        const auto limits = ConversationLayout::limitsFor(c.height, c.header > 0);
        const int headerHeight = std::min(int(limits.header), c.header);
        const int composerHeight = std::min(int(limits.composer), c.composer);
        // Headers and composer each sit in a scroll area directly under the layout, headers first.
        // The list view is not a QScrollArea, so it is not found here.
        const QList<QScrollArea*> areas = layout.findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(areas.size(), c.header > 0 ? 2 : 1);
        EXPECT_EQ(areas.last()->height(), composerHeight);
        if (c.header > 0)
            EXPECT_EQ(areas.first()->height(), headerHeight);
        // The three heights must add up to the whole, with no spacing between them.
        EXPECT_EQ(messages->height(), c.height - composerHeight - headerHeight);
    }
}

}  // namespace
}  // namespace verdane
