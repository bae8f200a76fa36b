// Scroll bars and the date picker's calendar take the scheme's colours in
// every preset (Qt's stock ones are light), checked on rendered pixels; the
// renders go to <build>/gallery/scroll-and-calendar-<preset>.png.
#include "core/widgets/dialogs/app_time_picker.h"
#include "tests/support/surface_fixture.h"
#include "tests/support/gallery.h"

#include <QCalendarWidget>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QToolButton>

namespace verdane {
namespace {

using test::colourDistance;
using test::ThemedWindow;

// Whether some pixel of `image` inside `area` lies within `tolerance` of `colour`.
bool holdsColour(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    // Clipping to the image keeps pixelColor within range. If the area lies wholly outside the
    // image, the box is empty, neither loop runs and the answer is false.
    const QRect box = area & image.rect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (colourDistance(image.pixelColor(x, y), colour) <= tolerance)
                return true;
    return false;
}

// QScrollBar has no public call for the handle's geometry, so the style option is filled by hand
// from the bar's public getters and the style is asked for the slider part. The rectangle is in
// the bar's own coordinates; a caller that reads a window shot has to translate it first.
QRect sliderRect(QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

// A shot of `widget` in window coordinates of `window`.
QRect areaIn(QWidget* window, QWidget* widget) { return {widget->mapTo(window, QPoint(0, 0)), widget->size()}; }

class SchemeControlsTest : public ::testing::TestWithParam<AppThemePreset> {};

TEST_P(SchemeControlsTest, ScrollBarHandleAndCalendarBarsTakeTheScheme) {
    const AppThemePreset preset = GetParam();
    ThemedWindow window(preset, {360, 300});
    const auto theme = AppTheme::of(&window.widget);
    const AppColorScheme& s = theme->scheme;
    const bool dark = s.dark;

    auto* area = new QScrollArea(&window.widget);
    auto* tall = new QWidget;
    // The content is 1200 high in an area 280 high, so a vertical bar is needed, while its width
    // of 200 fits inside 240.
    tall->setFixedSize(200, 1200);
    area->setWidget(tall);
    area->setGeometry(10, 10, 240, 280);
    area->show();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());

    // These are filled inside the dialog callback. A failed ASSERT there returns from the lambda
    // alone, so the optional is checked again after the dialog to stop the test itself.
    std::optional<QImage> calendarShot;
    QRect navigation, header, month;
    const auto chosen = test::runDialog<QDate>(
        showAppAdaptiveDatePicker(&window.widget, QDate(2026, 1, 1), QDate(2026, 5, 20), QDate(2026, 12, 31)),
        [&](AppDialogRoute* route) {
            auto* calendar = route->findChild<QCalendarWidget*>(QStringLiteral("app-date-picker-calendar"));
            ASSERT_NE(calendar, nullptr);
            auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
            auto* monthButton = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
            auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
            ASSERT_TRUE(bar && monthButton && view);
            // The picture and the rectangles are copied out while the calendar is on screen,
            // because the checks run after the dialog has ended. All three rectangles are in the
            // calendar's coordinates, so they index this picture directly.
            calendarShot = calendar->grab().toImage();
            navigation = areaIn(calendar, bar);
            month = areaIn(calendar, monthButton);
            // The first row of the view holds the names of the days.
            const QRect firstRow = view->visualRect(view->model()->index(0, 0));
            // visualRect covers a single cell, so only its top and height are used; the view's
            // width stretches the strip over every column.
            header = QRect(view->mapTo(calendar, QPoint(0, firstRow.top())), QSize(view->width(), firstRow.height()));
            route->findChild<QPushButton*>(QStringLiteral("app-picker-cancel"))->click();
        });
    EXPECT_FALSE(chosen.has_value());
    ASSERT_TRUE(calendarShot.has_value());

    const QImage windowShot = window.widget.grab().toImage();
    // The handle moves from the bar's coordinates to the window's, which are those of windowShot.
    const QRect handle = sliderRect(bar).translated(bar->mapTo(&window.widget, QPoint(0, 0)));
    ASSERT_FALSE(handle.isEmpty());

    // A gallery sheet: the window with its scroll bar beside the calendar.
    QImage sheet(windowShot.width() + calendarShot->width() + 30,
                 std::max(windowShot.height(), calendarShot->height()) + 20, QImage::Format_ARGB32);
    sheet.fill(s.surface);
    {
        // The inner scope ends the painter before the sheet is saved. The 30 extra pixels of width
        // are three margins of 10: with a window shot 360 wide, the calendar starts at x = 380.
        QPainter p(&sheet);
        p.drawImage(QPoint(10, 10), windowShot);
        p.drawImage(QPoint(windowShot.width() + 20, 10), *calendarShot);
    }
    sheet.save(test::galleryFolder() + QStringLiteral("/scroll-and-calendar-%1.png").arg(storageValue(preset)));

    // The handle: on-surface-variant at reduced opacity over what lies under
    // the track, which shows through.
    const QColor handleColour = windowShot.pixelColor(handle.center());
    // Nothing has scrolled the area, so the handle sits at the top and a point 3 pixels above the
    // bar's lower end shows bare track. It shares the handle's x, so both samples come from the
    // same column.
    const QColor trackColour =
        windowShot.pixelColor(handle.center().x(), bar->mapTo(&window.widget, QPoint(0, bar->height() - 3)).y());
    EXPECT_LT(colourDistance(trackColour, s.surface), 24) << trackColour.name().toStdString();
    EXPECT_GT(colourDistance(handleColour, trackColour), 40) << handleColour.name().toStdString();
    // One comparison covers both directions: the handle must be lighter than its track in a dark
    // scheme and must not be in a light one.
    EXPECT_EQ(handleColour.lightness() > trackColour.lightness(), dark) << handleColour.name().toStdString();
    if (dark) {
        EXPECT_LT(handleColour.lightness(), 200) << "near white: " << handleColour.name().toStdString();
    }

    // The navigation bar and the row of day names in surface colours, the
    // month in on-surface text.
    const QColor barColour = calendarShot->pixelColor(navigation.left() + 2, navigation.center().y());
    EXPECT_LT(colourDistance(barColour, s.surfaceContainerLow), 24) << barColour.name().toStdString();
    const QColor headerColour = calendarShot->pixelColor(header.left() + 2, header.center().y());
    EXPECT_LT(colourDistance(headerColour, s.surfaceContainerLow), 24) << headerColour.name().toStdString();
    // Antialiased glyphs have few pixels of the pure text colour and their positions depend on the
    // font, so the whole rectangle is searched with a wide tolerance.
    EXPECT_TRUE(holdsColour(*calendarShot, month, s.onSurface, 60));
    EXPECT_TRUE(holdsColour(*calendarShot, header, s.onSurfaceVariant, 60) ||
                holdsColour(*calendarShot, header, s.onSurface, 60));
}

// The preset's storage value becomes the test's name suffix, and also ends the name of its gallery
// picture, so a failure can be matched to its image.
INSTANTIATE_TEST_SUITE_P(AllPresets, SchemeControlsTest,
                         ::testing::Values(AppThemePreset::classicLight, AppThemePreset::classicDark,
                                           AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark),
                         [](const auto& info) { return storageValue(info.param).toStdString(); });

}  // namespace
}  // namespace verdane
