/*
 * Checks when the wide layout applies and how two containers place their children. The decision
 * joins the window's size with a permission that is published on the window and read from widgets
 * below it. AdaptiveContentFrame follows that decision and centres its content only when expanded;
 * AppEqualHeightRow splits its width into equal columns. Geometry is compared in pixels, so a
 * changed width or spacing in a test needs its expected values worked out again.
 */
#include "core/layout/adaptive_layout.h"
#include "core/layout/app_display_mode_scope.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(AppAdaptiveLayoutTest, ExpandedNeedsWidth840LandscapeAndPermission) {
    struct Case {
        QSize window;
        bool allowed;
        bool expanded;
    };
    // Width 840 is just enough and 839 is not. A square window of 900 by 900 is not landscape, and
    // without permission even 1400 by 900 stays compact.
    for (const Case& c : {Case{{840, 600}, true, true}, Case{{839, 600}, true, false}, Case{{900, 900}, true, false},
                          Case{{1400, 900}, false, false}}) {
        EXPECT_EQ(AppAdaptiveLayout::isExpandedLandscape(c.window, c.allowed), c.expanded)
            << c.window.width() << "x" << c.window.height();
    }
    // The child is asked but the window is measured: the child's own default size is far below
    // 840. With nothing published yet, the permission counts as given.
    QWidget window;
    window.resize(1200, 800);
    QWidget child(&window);
    EXPECT_TRUE(AppAdaptiveLayout::isExpandedLandscape(&child));
    AppDisplayModeData::publish(&window, false);
    EXPECT_FALSE(AppAdaptiveLayout::isDesktopExpanded(&child));
}

TEST(AdaptiveContentFrameTest, CentresAtMaximumWidthWhenExpanded) {
    QWidget window;
    window.resize(1200, 800);
    auto* content = new QLabel(QStringLiteral("content"));
    auto* frame = new AdaptiveContentFrame(content, 760, &window);
    frame->setGeometry(0, 0, 1200, 800);
    // A visible widget receives its resize event inside setGeometry, so the later expectations can
    // follow each call directly; a hidden one would get it only when shown. The wait lets the
    // events of the first show run.
    window.show();
    QTest::qWait(5);
    // The spare width is halved: (1200 - 760) / 2 = 220 on either side.
    EXPECT_EQ(content->geometry(), QRect(220, 0, 760, 800));
    // The window is still expanded here, but the frame is narrower than the 760 maximum, so the
    // content takes its whole width.
    frame->setGeometry(0, 0, 700, 800);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 700, 800));
    window.resize(800, 900);  // portrait: not expanded, the child fills
    frame->setGeometry(0, 0, 800, 900);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 800, 900));
}

TEST(AppEqualHeightRowTest, SharesWidthAndPlacesByDirection) {
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget host;
        host.setLayoutDirection(direction);
        auto* row = new AppEqualHeightRow(12, &host);
        QList<QLabel*> children;
        for (int i = 0; i < 3; ++i) {
            auto* label = new QLabel(QString(i + 1, QLatin1Char('x')));
            label->setWordWrap(true);
            row->addWidget(label);
            children.append(label);
        }
        row->setGeometry(QRect(0, 0, 300, 60));
        // Two gaps of 12 leave 276 of the 300 pixels, or 92 for each of three columns, whatever
        // the length of the label's text.
        for (QLabel* child : children)
            EXPECT_EQ(child->width(), 92);
        // Each column starts one width and one gap after the last: 92 + 12 = 104, then 208. Right
        // to left uses the same positions in reverse, so the first child stands at 208.
        const std::vector<int> ltr{0, 104, 208};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(children[i]->x(), direction == Qt::LeftToRight ? ltr[i] : ltr[2 - i]);
        }
    }
    // Two gaps of 16 need more than the 20 pixels there are, and the negative rest becomes 0. A
    // count of zero also gives 0 instead of a division by zero.
    EXPECT_EQ(AppEqualHeightRow::columnWidth(20, 3, 16), 0);
    EXPECT_EQ(AppEqualHeightRow::columnWidth(300, 0, 12), 0);
}

// Columns of a fraction of a pixel: the children stay inside the row and the
// last one ends at its edge.
TEST(AppEqualHeightRowTest, FractionalColumnsEndAtTheRowsEdge) {
    struct Case {
        int width, count;
        double spacing;
    };
    // The first four widths do not divide evenly: (1007 - 16) / 2 is 495.5 and (301 - 24) / 3 is
    // about 92.33. The last, (1000 - 16) / 2 = 492, is the whole-pixel control.
    for (const Case& c : {Case{1007, 2, 16}, Case{951, 2, 16}, Case{919, 2, 12}, Case{301, 3, 12}, Case{1000, 2, 16}}) {
        SCOPED_TRACE(std::to_string(c.width) + "/" + std::to_string(c.count));
        QWidget host;
        auto* row = new AppEqualHeightRow(c.spacing, &host);
        QList<QWidget*> children;
        for (int i = 0; i < c.count; ++i) {
            children.append(new QWidget);
            row->addWidget(children.last());
        }
        row->setGeometry(QRect(10, 0, c.width, 40));
        EXPECT_EQ(children.first()->geometry().left(), 10);
        // QRect::right() is the last pixel inside, left + width - 1, so a row at 10 that is 1007
        // wide ends at 1016. The gap below adds 1 for the same reason.
        EXPECT_EQ(children.last()->geometry().right(), 10 + c.width - 1);
        for (int i = 1; i < c.count; ++i) {
            const int gap = children[i]->x() - (children[i - 1]->geometry().right() + 1);
            // Rounding column edges to whole pixels can widen or narrow a gap by one.
            EXPECT_NEAR(gap, c.spacing, 1);
        }
    }
}

TEST(AppEqualHeightRowTest, RowTakesTheTallestChildAndFillersGrow) {
    QWidget host;
    auto* row = new AppEqualHeightRow(16, &host);
    auto* tall = new QLabel(QStringLiteral("tall"));
    tall->setFixedHeight(120);
    auto* filler = new QLabel(QStringLiteral("filler"));
    // The vertical Expanding policy is what marks a child as a filler; the compact label keeps its
    // default policy and stays below the row's height.
    filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* compact = new QLabel(QStringLiteral("compact"));
    row->addWidget(tall);
    row->addWidget(filler);
    row->addWidget(compact);
    EXPECT_EQ(row->heightForWidth(400), 120);
    row->setGeometry(QRect(0, 0, 400, row->heightForWidth(400)));
    EXPECT_EQ(filler->height(), 120);
    EXPECT_LT(compact->height(), 120);
}

}  // namespace
}  // namespace verdane
