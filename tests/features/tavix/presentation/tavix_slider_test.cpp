// The form's sliders under the pointer: a press on the track selects the value
// under it at once, the thumb and the answer agree, and a drag goes on from it.
#include "features/tavix/presentation/widgets/tavix_form_controls.h"
#include "tests/features/tavix/presentation/tavix_views_fixture.h"

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <functional>

namespace verdane::test {
namespace {

using TavixSliderTest = TavixViewsTest;

// Where the style draws the thumb's centre when the slider stands at `value`.
QPoint thumbCentre(const QSlider* slider, int value) {
    // The option is filled by hand so that it can describe a thumb at `value` while the slider
    // itself stays where it is. Both sliderPosition and sliderValue get that value, and the
    // rectangle the style returns follows from them and the slider's range, size and direction.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    // Inverted appearance and a right-to-left layout each mirror the track, so together they
    // cancel out. With neither set, false != false gives false and a horizontal slider's minimum
    // lies on the left.
    option.upsideDown = slider->invertedAppearance() != (slider->layoutDirection() == Qt::RightToLeft);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

struct SliderCase {
    const char* name;
    // Builds the field over the window with its answer reported to `answer`.
    std::function<QSlider*(QWidget* window, QString& answer)> make;
    // The answer expected for offset 0. The slider counts from 0 whatever the answers start at: in
    // the 1-5 rating a press at offset 4 must answer "5" while the slider's own value is 4.
    int low;
    std::vector<int> presses;  // offsets from `low`
};

TEST_F(TavixSliderTest, APressOnTheTrackSelectsTheValueUnderIt) {
    const std::vector<SliderCase> cases{
        {"rating 0-9",
         [](QWidget* window, QString& answer) {
             auto* field = new TavixIntegerSliderField({0, 10}, QString(), true, true,
                                                       [&answer](const QString& text) { answer = text; }, window);
             return field->slider();
         },
         0, {7, 0, 9, 4, 5}},
        {"rating 1-5",
         [](QWidget* window, QString& answer) {
             auto* field = new TavixIntegerSliderField({1, 5}, QString(), true, false,
                                                       [&answer](const QString& text) { answer = text; }, window);
             return field->slider();
         },
         1, {2, 4, 0}},
        {"integer field 0-10",
         [](QWidget* window, QString& answer) {
             const TavixFormField integer = TavixFormField::fromJson(
                 Json{{"fieldKey", "n"}, {"label", "N"}, {"type", "INTEGER"}, {"constraints", {{"min", 0}, {"max", 10}}}});
             auto* field = new TavixNumberField(integer, QString(), true,
                                                [&answer](const QString& text) { answer = text; }, window);
             return field->slider();
         },
         0, {8, 2, 10, 0, 3}},
    };
    for (const SliderCase& each : cases) {
        SCOPED_TRACE(each.name);
        // A new window for each case also deletes the field of the case before, since that field
        // is a child of the old window.
        window();
        QString answer;
        QSlider* slider = each.make(window_.get(), answer);
        ASSERT_NE(slider, nullptr);
        // A wide track keeps neighbouring values well apart: the ten steps of the 0-10 field lie
        // nearly 60 pixels from each other, so a press on one thumb centre cannot round to the
        // next value.
        slider->setGeometry(20, 20, 600, 40);
        slider->show();
        runPendingEvents();
        // The lowest value is pressed after a higher one in each case, so an answer of `low` needs
        // a real move back.
        for (const int offset : each.presses) {
            QTest::mouseClick(slider, Qt::LeftButton, {}, thumbCentre(slider, offset));
            EXPECT_EQ(answer, QString::number(each.low + offset)) << "pressed at " << offset;
            EXPECT_EQ(slider->value(), offset);
        }
    }
}

TEST_F(TavixSliderTest, ADragGoesOnFromThePressedValue) {
    window();
    QString answer;
    // Keeps each report in order, where `answer` holds just the latest, so that a passing wrong
    // value shows up at the end.
    QStringList reported;
    auto* field = new TavixIntegerSliderField({0, 11}, QString(), true, true, [&](const QString& text) {
        answer = text;
        reported.push_back(text);
    }, window_.get());
    QSlider* slider = field->slider();
    slider->setGeometry(20, 20, 600, 40);
    slider->show();
    runPendingEvents();
    // The button stays down here, so the answer must come from the press and not from a release.
    QTest::mousePress(slider, Qt::LeftButton, {}, thumbCentre(slider, 3));
    EXPECT_EQ(answer, QStringLiteral("3"));
    // Press and move both aim at thumb centres, so the pointer's place within the thumb stays the
    // same and the drag lands on 6.
    QTest::mouseMove(slider, thumbCentre(slider, 6));
    EXPECT_EQ(answer, QStringLiteral("6"));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, thumbCentre(slider, 6));
    EXPECT_EQ(answer, QStringLiteral("6"));
    EXPECT_EQ(slider->value(), 6);
    EXPECT_FALSE(slider->isSliderDown());
    EXPECT_FALSE(reported.contains(QStringLiteral("0")));  // never the thumb's old place first
}

}  // namespace
}  // namespace verdane::test
