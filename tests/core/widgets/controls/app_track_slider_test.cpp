// The slider under the pointer: a press anywhere selects the value under it
// before it counts as pressed, a drag goes on from there, and the pointer's
// changes can be told apart from the keys'.
#include "core/widgets/controls/app_track_slider.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Where the style draws the thumb's centre when the slider stands at `value`.
QPoint thumbCentre(const QSlider& slider, int value) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    option.pageStep = slider.pageStep();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
}

struct Seen {
    QList<int> pressedAt;
    QList<int> moved;
    QList<int> releasedAt;
    QList<std::pair<int, bool>> changes;  // value, held
};

class AppTrackSliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        slider.setRange(9, 18);
        slider.setPageStep(1);
        slider.setValue(10);
        slider.setGeometry(0, 0, 500, 40);
        QObject::connect(&slider, &QSlider::sliderPressed, [this] { seen.pressedAt << slider.value(); });
        QObject::connect(&slider, &QSlider::sliderMoved, [this](int value) { seen.moved << value; });
        QObject::connect(&slider, &QSlider::sliderReleased, [this] { seen.releasedAt << slider.value(); });
        QObject::connect(&slider, &QSlider::valueChanged,
                         [this](int value) { seen.changes << std::pair(value, slider.held()); });
        slider.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    }
    AppTrackSlider slider;
    Seen seen;
};

TEST_F(AppTrackSliderTest, APressSelectsTheValueUnderItWhereverItLands) {
    struct Case {
        const char* name;
        int pressed;  // the value whose thumb position is pressed
    };
    // Far from the thumb at either end, next to it, and on the thumb itself.
    for (const Case c : {Case{"right end", 18}, Case{"left end", 9}, Case{"next step", 10}, Case{"on the thumb", 10}}) {
        SCOPED_TRACE(c.name);
        const int before = slider.value();
        seen = {};
        QTest::mousePress(&slider, Qt::LeftButton, {}, thumbCentre(slider, c.pressed));
        EXPECT_TRUE(slider.held());
        EXPECT_TRUE(slider.isSliderDown());
        EXPECT_EQ(slider.value(), c.pressed);
        EXPECT_EQ(seen.pressedAt, QList<int>{c.pressed});
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, thumbCentre(slider, c.pressed));
        EXPECT_FALSE(slider.held());
        EXPECT_FALSE(slider.isSliderDown());
        EXPECT_EQ(seen.releasedAt, QList<int>{c.pressed});
        const QList<std::pair<int, bool>> changed =
            before == c.pressed ? QList<std::pair<int, bool>>{} : QList<std::pair<int, bool>>{{c.pressed, true}};
        EXPECT_EQ(seen.changes, changed);
    }
}

TEST_F(AppTrackSliderTest, ADragGoesOnFromThePressAndOtherButtonsDoNotHoldIt) {
    QTest::mousePress(&slider, Qt::LeftButton, {}, thumbCentre(slider, 12));
    QTest::mouseMove(&slider, thumbCentre(slider, 15));
    QTest::mouseMove(&slider, QPoint(-40, 20));  // beyond the start: the lowest value
    EXPECT_EQ(seen.moved, (QList<int>{15, 9}));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(-40, 20));
    EXPECT_EQ(slider.value(), 9);
    EXPECT_EQ(seen.releasedAt, QList<int>{9});

    seen = {};
    QTest::mousePress(&slider, Qt::RightButton, {}, thumbCentre(slider, 16));
    EXPECT_FALSE(slider.held());
    QTest::mouseRelease(&slider, Qt::RightButton, {}, thumbCentre(slider, 16));
    EXPECT_TRUE(seen.pressedAt.isEmpty());
    EXPECT_NE(slider.value(), 16);
}

TEST_F(AppTrackSliderTest, KeysChangeTheValueWithoutHoldingIt) {
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_Right);
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(seen.changes, (QList<std::pair<int, bool>>{{11, false}, {18, false}}));
    EXPECT_TRUE(seen.pressedAt.isEmpty());
}

}  // namespace
}  // namespace verdane
