#include "core/widgets/controls/app_choice_grid.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// The grid takes its rows' height in a column with room, and scrolls when
// the column is shorter.
TEST(AppChoiceGridTest, TakesItsRowsHeightAndScrollsOnlyWhenSqueezed) {
    for (int height : {400, 90}) {
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* grid = new AppChoiceGrid(
            6, [](int i) { return new QLabel(QString::number(i)); }, 112, 40);
        auto* below = new QLabel(QStringLiteral("below"));
        layout->addWidget(grid);
        layout->addWidget(below);
        layout->addStretch();
        column.resize(260, height);
        column.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
        ASSERT_EQ(grid->columns(), 2);
        // Three rows of 40 with two gaps of 8.
        const int rows = 3 * 40 + 2 * 8;
        if (height == 400) {
            EXPECT_GE(grid->height(), rows) << height;
            EXPECT_GE(below->y(), grid->geometry().bottom()) << height;
            EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0) << height;
        } else {
            EXPECT_LT(grid->height(), rows) << height;
            EXPECT_GT(grid->verticalScrollBar()->maximum(), 0) << height;
        }
    }
}

}  // namespace
}  // namespace verdane
