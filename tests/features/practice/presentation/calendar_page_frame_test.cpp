// The frame of the calendar pages scrolls its body: a bar only where there is
// something to scroll, so a short page does not show an empty track.
#include "features/practice/presentation/widgets/calendar_page_frame.h"
#include "tests/support/async.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

TEST(CalendarPageFrameTest, TheScrollBarShowsOnlyWhenTheBodyOverflows) {
    struct Case {
        const char* name;
        int rows;
        bool barShown;
    };
    for (const Case& c : {Case{"one row fits", 1, false}, Case{"eighty rows overflow", 80, true}}) {
        SCOPED_TRACE(c.name);
        ThemedWindow window(AppThemePreset::classicLight, {420, 600});
        auto* frame = new CalendarPageFrame(980, [] {}, &window.widget);
        frame->resize(window.widget.size());
        for (int row = 0; row < c.rows; ++row) {
            frame->body()->addWidget(new QLabel(QStringLiteral("row %1").arg(row), frame->bodyWidget()));
        }
        frame->show();
        QCoreApplication::sendPostedEvents();
        frame->layout()->activate();
        frame->scroll()->widget()->layout()->activate();
        EXPECT_TRUE(test::spinUntil([&] { return frame->scroll()->verticalScrollBar()->isVisible() == c.barShown; },
                                    2000));
    }
}

}  // namespace
}  // namespace verdane::test
