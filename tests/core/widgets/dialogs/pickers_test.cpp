/*
 * Drives the date and time pickers, the wheel inside the time picker and the date search field
 * with simulated input, and checks what they hand back. The dialog tests open a picker over a
 * themed window, let a lambda act on the open route by object name, and compare the optional
 * result, where nullopt means no choice was made. They run once per theme preset. The other tests
 * build their widgets directly, so clamping, index steps and callback timing show without a dialog
 * around them.
 */
#include "core/theme/app_media_data.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "core/widgets/controls/search_date_field.h"
#include "tests/support/widget_fixture.h"

#include <QCalendarWidget>
#include <QPushButton>

namespace verdane {
namespace {

using test::ThemedWindow;

// ASSERT_NE returns from this helper only, so after a missing button the calling lambda carries
// on; the assertion also needs the void return type.
void click(AppDialogRoute* route, const char* key) {
    auto* button = route->findChild<QPushButton*>(QLatin1String(key));
    ASSERT_NE(button, nullptr) << key;
    QTest::mouseClick(button, Qt::LeftButton);
}

class PickerPresetTest : public ::testing::TestWithParam<AppThemePreset> {};

TEST_P(PickerPresetTest, DatePickerReturnsTheSelectionOrNothing) {
    ThemedWindow window(GetParam());
    // Both bounds are valid answers: a date before or after the range is expected to come back as
    // exactly one of them.
    const QDate first(2026, 1, 1), last(2026, 12, 31);
    struct Case {
        const char* name;
        QDate initial;
        std::function<void(AppDialogRoute*)> act;
        std::optional<QDate> expected;
    };
    const std::vector<Case> cases{
        {"OK untouched gives the initial date", QDate(2026, 5, 20),
         [](AppDialogRoute* r) { click(r, "app-picker-ok"); }, QDate(2026, 5, 20)},
        {"an initial date before the range starts at the first", QDate(2025, 3, 1),
         [](AppDialogRoute* r) { click(r, "app-picker-ok"); }, first},
        {"an initial date after the range starts at the last", QDate(2027, 3, 1),
         [](AppDialogRoute* r) { click(r, "app-picker-ok"); }, last},
        {"a chosen day", QDate(2026, 5, 20),
         [](AppDialogRoute* r) {
             auto* calendar = r->findChild<QCalendarWidget*>(QStringLiteral("app-date-picker-calendar"));
             ASSERT_NE(calendar, nullptr);
             calendar->setSelectedDate(QDate(2026, 5, 3));
             click(r, "app-picker-ok");
         },
         QDate(2026, 5, 3)},
        {"a day after the range is held at the last", QDate(2026, 5, 20),
         [](AppDialogRoute* r) {
             r->findChild<QCalendarWidget*>(QStringLiteral("app-date-picker-calendar"))
                 ->setSelectedDate(QDate(2027, 1, 5));
             click(r, "app-picker-ok");
         },
         last},
        {"cancel", QDate(2026, 5, 20), [](AppDialogRoute* r) { click(r, "app-picker-cancel"); }, std::nullopt},
        {"dismissed", QDate(2026, 5, 20), [](AppDialogRoute* r) { r->reject(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // The initial date goes between the two bounds in the argument list. All three are QDate,
        // so a swapped pair would still compile.
        const auto chosen =
            test::runDialog<QDate>(showAppAdaptiveDatePicker(&window.widget, first, c.initial, last), c.act);
        EXPECT_EQ(chosen, c.expected) << c.name;
    }
}

TEST_P(PickerPresetTest, TimePickerReturnsTheWheelsOrNothing) {
    ThemedWindow window(GetParam());
    const auto untouched = test::runDialog<QTime>(showAppAdaptiveTimePicker(&window.widget, QTime(7, 30)),
                                                  [](AppDialogRoute* r) { click(r, "app-picker-ok"); });
    EXPECT_EQ(untouched, QTime(7, 30));
    const auto turned =
        test::runDialog<QTime>(showAppAdaptiveTimePicker(&window.widget, QTime(7, 30)), [](AppDialogRoute* r) {
            auto* hours = r->findChild<AppWheel*>(QStringLiteral("time-wheel-hours"));
            auto* minutes = r->findChild<AppWheel*>(QStringLiteral("time-wheel-minutes"));
            ASSERT_TRUE(hours && minutes);
            EXPECT_EQ(hours->currentIndex(), 7);
            // One Down step takes the hour from 7 to 8, and minute index 5 replaces the 30, which
            // gives 8:05. Indexes equal values here because both wheels start at zero and step by
            // one.
            QTest::keyClick(hours, Qt::Key_Down);
            minutes->setCurrentIndex(5);
            click(r, "app-picker-ok");
        });
    EXPECT_EQ(turned, QTime(8, 5));
    const auto cancelled =
        test::runDialog<QTime>(showAppAdaptiveTimePicker(&window.widget, QTime(7, 30)), [](AppDialogRoute* r) {
            // The wheel is moved before cancelling, so a picker that returned its wheels
            // regardless would give 3:30 instead of nothing.
            r->findChild<AppWheel*>(QStringLiteral("time-wheel-hours"))->setCurrentIndex(3);
            click(r, "app-picker-cancel");
        });
    EXPECT_FALSE(cancelled.has_value());
}

// Supplies the values behind GetParam(); two test bodies with four presets make eight runs.
INSTANTIATE_TEST_SUITE_P(AllPresets, PickerPresetTest,
                         ::testing::Values(AppThemePreset::classicLight, AppThemePreset::classicDark,
                                           AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark));

TEST(AppHourMinutePickerTest, WheelsOfferTheRangeAndOwnerUpdatesAreSilent) {
    std::vector<std::pair<int, int>> reported;
    // maxHour is inclusive, so 23 gives 24 items. The wheels settle at 23 and 59 for the 30 and 75
    // passed in, and that correction must not reach onChanged during construction.
    AppHourMinutePicker picker({.hour = 30,
                                .minute = 75,
                                .maxHour = 23,
                                .height = 180,
                                .twoDigitHours = false,
                                .onChanged = [&](int h, int m) { reported.emplace_back(h, m); }});
    EXPECT_EQ(picker.hours()->count(), 24);
    EXPECT_EQ(picker.minutes()->count(), 60);
    EXPECT_EQ(picker.hours()->itemText(7), QStringLiteral("7"));
    EXPECT_EQ(picker.minutes()->itemText(7), QStringLiteral("07"));
    // Out-of-range values are held inside the wheels.
    EXPECT_EQ(picker.hours()->currentIndex(), 23);
    EXPECT_EQ(picker.minutes()->currentIndex(), 59);
    EXPECT_TRUE(reported.empty());

    // Values set by the owner move both wheels without a report, so an owner that calls setValue
    // from its onChanged handler does not trigger itself again.
    picker.setValue(9, 41);
    EXPECT_EQ(picker.hours()->currentIndex(), 9);
    EXPECT_EQ(picker.minutes()->currentIndex(), 41);
    EXPECT_TRUE(reported.empty());

    picker.minutes()->setCurrentIndex(42);
    picker.hours()->setCurrentIndex(10);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], std::make_pair(9, 42));  // the picker's hour until the owner passes it back
    // The minutes wheel already stands at 42, yet 41 is reported: each report joins the moved
    // wheel's new index with the other value as last given through setValue(9, 41).
    EXPECT_EQ(reported[1], std::make_pair(10, 41));

    AppHourMinutePicker shortDay({.maxHour = 11, .twoDigitHours = true});
    EXPECT_EQ(shortDay.hours()->count(), 12);
    EXPECT_EQ(shortDay.hours()->itemText(7), QStringLiteral("07"));
}

TEST(AppHourMinutePickerTest, ItemsFollowTheTextScaleAndTheWheelKeepsTwoAndAHalfItems) {
    EXPECT_EQ(AppHourMinutePicker::itemHeightFor(1.0), 32);
    EXPECT_EQ(AppHourMinutePicker::itemHeightFor(1.5), 48);
    // Two and a half items are the least height, even above the request: 2.5 × 32 = 80 when 60 is
    // asked for, and below 2.5 × 48 = 120 when 100 is.
    EXPECT_EQ(AppHourMinutePicker::wheelHeightFor(180, 32), 144);
    EXPECT_EQ(AppHourMinutePicker::wheelHeightFor(60, 32), 80);
    QWidget scaled;
    AppMediaData media;
    media.textScale = 1.5;
    // The scale is published on the parent before the picker is built under it. The picker is
    // declared after the parent so that it is destroyed first; otherwise the parent would delete a
    // stack object.
    AppMediaData::publish(&scaled, media);
    AppHourMinutePicker picker({.height = 100}, &scaled);
    EXPECT_EQ(picker.hours()->itemHeight(), 48);
    EXPECT_EQ(picker.hours()->parentWidget()->maximumHeight(), 120);
}

TEST(AppWheelTest, DragAndWheelStepThroughItemsWithinTheEnds) {
    AppWheel wheel({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, 30);
    wheel.resize(80, 150);
    wheel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wheel));
    // Items are 30 high, so moving from y 100 to y 40 covers 60 pixels, or two items. Dragging up
    // raises the index, here from 0 to 2.
    QTest::mousePress(&wheel, Qt::LeftButton, {}, QPoint(40, 100));
    QTest::mouseMove(&wheel, QPoint(40, 40));  // two items up
    QTest::mouseRelease(&wheel, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(wheel.currentIndex(), 2);
    // The current item sits at the middle of the 150 high wheel, y 75. A tap at y 45 is one item
    // higher and selects index 1.
    QTest::mouseClick(&wheel, Qt::LeftButton, {}, QPoint(40, 75 - 30));  // tap the item above the middle
    EXPECT_EQ(wheel.currentIndex(), 1);
    // End selects index 3, the last of four. The Down that follows must stay there and not wrap
    // round to 0.
    QTest::keyClick(&wheel, Qt::Key_End);
    QTest::keyClick(&wheel, Qt::Key_Down);
    EXPECT_EQ(wheel.currentIndex(), 3);
}

TEST(SearchDateFieldTest, AsksForADateOrShowsThePrefixedDateAndCallsBackOnTap) {
    int taps = 0;
    SearchDateField start(true, std::nullopt, [&] { ++taps; });
    SearchDateField end(false, std::nullopt, {});
    EXPECT_EQ(start.text(), QStringLiteral("Select start date"));
    EXPECT_EQ(end.text(), QStringLiteral("Select end date"));
    start.setDate(QDate(2026, 3, 9));
    EXPECT_TRUE(start.text().startsWith(QStringLiteral("Start: ")));
    EXPECT_TRUE(start.text().contains(QStringLiteral("2026"))) << start.text().toStdString();
    SearchDateField chinese(false, QDate(2026, 3, 9), {});
    // The locale changes on a finished field, so the text has to be rebuilt; the region decides
    // between simplified and traditional characters.
    chinese.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    EXPECT_TRUE(chinese.text().startsWith(QStringLiteral("结束："))) << chinese.text().toStdString();
    chinese.setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
    EXPECT_TRUE(chinese.text().startsWith(QStringLiteral("結束："))) << chinese.text().toStdString();
    start.resize(300, 48);
    start.show();
    QTest::mouseClick(&start, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_GE(start.height(), 48);
}

}  // namespace
}  // namespace verdane
