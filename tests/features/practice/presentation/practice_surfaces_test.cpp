// The look the practice screens share: the card surface per theme family,
// tint and emphasis, the metrics grid's columns, and the action button style.
#include "core/theme/app_media_data.h"
#include "features/practice/presentation/widgets/practice_action_button_style.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_metrics_grid.h"
#include "tests/support/async.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace practice_surfaces_test {
namespace {

// Builds the practice widgets in themed windows and compares the look they report with values
// worked out from the theme, then checks clicks, columns and button sizes on the real widgets.
// This helper gives the card tests a shown surface without a tap action. The surface is a child of
// the window passed in, so it lives as long as that window. The metrics grid is tested twice,
// first through its pure column rule and then laid out with real cards.
PracticeCardSurface* card(QWidget* parent, std::optional<QColor> tint, bool emphasis) {
    PracticeCardSurface::Params params;
    params.tint = tint;
    params.emphasis = emphasis;
    auto* surface = new PracticeCardSurface(new QLabel(QStringLiteral("x")), params, parent);
    surface->show();
    return surface;
}

TEST(PracticeCardSurfaceTest, ClassicBorderAndFillFollowTintAndEmphasis) {
    ThemedWindow window(AppThemePreset::classicLight);
    const QColor tint = QColor::fromRgb(0x527AA5);
    // The untinted case takes its border and fill from the window's own scheme, so the scheme has
    // to be read from the themed window and not written down as fixed colours.
    const AppColorScheme scheme = AppTheme::of(&window.widget)->scheme;
    struct Case {
        const char* name;
        std::optional<QColor> tint;
        bool emphasis;
        double width;
        QColor border;
        QColor fill;
    };
    const Case cases[] = {
        {"tinted", tint, false, 1, withAlpha(tint, 0.32), withAlpha(tint, 0.06)},
        {"tinted and emphasised", tint, true, 1.5, withAlpha(tint, 0.6), withAlpha(tint, 0.14)},
        {"untinted", std::nullopt, false, 1, withAlpha(scheme.outline, 0.2), scheme.surfaceContainerLowest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AppAdaptiveShapeLook look = card(&window.widget, c.tint, c.emphasis)->look();
        EXPECT_FALSE(look.superellipse);
        EXPECT_EQ(look.radius, 20);
        EXPECT_EQ(look.borderWidth, c.width);
        EXPECT_EQ(look.borderColor, c.border);
        EXPECT_EQ(look.fill, c.fill);
    }
}

// Both emphasis values are compared with the same two helper results. Emphasis that changed the
// border or fill here, as it does in the classic theme, would fail one of the two rounds.
TEST(PracticeCardSurfaceTest, LiquidGlassTakesTheContentCardColoursWhateverTheEmphasis) {
    for (const AppThemePreset preset : {AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark}) {
        ThemedWindow window(preset);
        const QColor tint = QColor::fromRgb(0x527AA5);
        for (const bool emphasis : {false, true}) {
            const AppAdaptiveShapeLook look = card(&window.widget, tint, emphasis)->look();
            EXPECT_TRUE(look.superellipse);
            EXPECT_EQ(look.borderColor, appThemeLiquidContentCardBorder(&window.widget, tint));
            EXPECT_EQ(look.fill, appThemeLiquidContentCardFill(&window.widget, tint));
        }
    }
}

TEST(PracticeCardSurfaceTest, OnlyACardWithATapActionReacts) {
    ThemedWindow window(AppThemePreset::classicLight);
    int taps = 0;
    PracticeCardSurface::Params params;
    params.onTap = [&taps] { ++taps; };
    auto* tappable = new PracticeCardSurface(new QLabel(QStringLiteral("tap")), params, &window.widget);
    tappable->resize(200, 80);
    tappable->show();
    auto* inert = card(&window.widget, std::nullopt, false);
    // Moved below the 80 pixel high tappable card, so that the two do not overlap.
    inert->move(0, 100);
    inert->resize(200, 80);
    QTest::mouseClick(tappable, Qt::LeftButton, {}, QPoint(100, 40));
    QTest::mouseClick(inert, Qt::LeftButton, {}, QPoint(100, 40));
    // With the classic radius of 20 the corner's centre is at (20, 20). The point (1, 1) lies
    // about 26.9 away from it, so it is inside the widget's rectangle but outside the drawn shape,
    // and the tap count stays at 1.
    QTest::mouseClick(tappable, Qt::LeftButton, {}, QPoint(1, 1));  // outside the rounded corner
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tappable->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(inert->focusPolicy(), Qt::NoFocus);
}

TEST(PracticeMetricsGridTest, ColumnsFollowTheWidthAndTheTextSize) {
    struct Case {
        double width;
        double textScale;
        int columns;
    };
    // The pairs sit on both sides of each limit. At scale 1.0 four columns begin at a width of
    // 700, and 699 gives two. Larger text takes columns away at the same width: 800 keeps four at
    // 1.78 and drops to two at 1.79. The limit for two columns moves as well, since 260 is enough
    // at 1.0 while 399 is too narrow at 2.0.
    const Case cases[] = {{800, 1.0, 4}, {700, 1.0, 4}, {699, 1.0, 2}, {800, 2.0, 2}, {260, 1.0, 2},
                          {250, 1.0, 1}, {399, 2.0, 1}, {400, 2.0, 2}, {800, 1.78, 4}, {800, 1.79, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " at " << c.textScale);
        EXPECT_EQ(PracticeMetricsGrid::columnsFor(c.width, c.textScale), c.columns);
    }
}

TEST(PracticeMetricsGridTest, FiveMetricsFillTheirRowsWithEmptyCells) {
    ThemedWindow window(AppThemePreset::classicLight, {1000, 800});
    PracticeMetricsGrid::Metrics metrics;
    for (int i = 0; i < 5; ++i) {
        metrics.append({QString::number(i * 10), QStringLiteral("label %1").arg(i)});
    }
    struct Case {
        double textScale;
        int columns;
        int rows;
    };
    // Five cards in four columns need two rows, the last with one card and three empty cells. In
    // two columns they need three rows, the last with one card and one empty cell.
    for (const Case& c : {Case{1.0, 4, 2}, Case{2.0, 2, 3}}) {
        SCOPED_TRACE(c.textScale);
        auto* holder = new QWidget(&window.widget);
        AppMediaData media;
        media.textScale = c.textScale;
        // Published on the holder before the grid is made below it, so the grid finds this text
        // scale from the start.
        AppMediaData::publish(holder, media);
        auto* grid = new PracticeMetricsGrid(metrics, holder);
        holder->resize(800, 700);
        grid->resize(800, 700);
        holder->show();
        runPendingEvents();
        EXPECT_EQ(grid->columns(), c.columns);
        // Every card sits in a row of `columns` cells; the last row is filled with empty ones.
        const auto* lastRow = grid->cards().last()->parentWidget();
        EXPECT_EQ(lastRow->layout()->count(), c.columns);
        // Cards of one row share a parent widget, so the number of distinct parents is the number
        // of rows.
        QSet<const QWidget*> rows;
        for (const PracticeCardSurface* metric : grid->cards()) {
            rows.insert(metric->parentWidget());
        }
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(grid->cards()[3]->objectName(), QStringLiteral("practice-metric-3"));
        EXPECT_EQ(grid->cards()[3]->findChild<QLabel*>(QStringLiteral("practice-metric-value"))->text(),
                  QStringLiteral("30"));
        EXPECT_EQ(grid->cards()[3]->look().borderColor,
                  withAlpha(AppTheme::of(grid)->scheme.primary, 0.32)) << "tinted with the primary colour";
        // Takes the grid with it, so the next text scale starts in a window without the former
        // grid.
        delete holder;
    }
}

TEST(PracticeActionButtonStyleTest, ShapeFollowsTheThemeFamily) {
    ThemedWindow classic(AppThemePreset::classicDark);
    const PracticeActionButtonStyle plain = practiceActionButtonStyle(&classic.widget);
    EXPECT_FALSE(plain.superellipse);
    EXPECT_EQ(plain.radius, 12);
    EXPECT_TRUE(plain.borderLine);
    // The classic window stays open beside this one, because the loop at the end needs both.
    ThemedWindow glass(AppThemePreset::liquidGlassLight);
    const PracticeActionButtonStyle liquid = practiceActionButtonStyle(&glass.widget);
    EXPECT_TRUE(liquid.superellipse);
    EXPECT_EQ(liquid.radius, 20);
    EXPECT_FALSE(liquid.borderLine);
    for (const PracticeActionButtonStyle& style : {plain, liquid}) {
        EXPECT_EQ(style.padding, QMargins(20, 12, 20, 12));
        EXPECT_EQ(style.minimumSize, QSize(48, 48));
    }
    auto* button = new QPushButton(QStringLiteral("OK"), &glass.widget);
    liquid.applyTo(button);
    button->show();
    EXPECT_GE(button->minimumSizeHint().height(), 48);
    EXPECT_GE(button->width(), 48);
    // One line of text stands in the padding: the 48 is the whole button's least height, not the text's.
    for (const auto& [window, style] : {std::pair{&classic, plain}, std::pair{&glass, liquid}}) {
        auto* column = new QWidget(&window->widget);
        auto* layout = new QVBoxLayout(column);
        // Made without a parent: adding it to the layout hands it to `column`, which belongs to
        // the window.
        auto* oneLine = new QPushButton(QStringLiteral("新建计划"));
        layout->addWidget(oneLine, 0, Qt::AlignLeft);
        style.applyTo(oneLine);
        column->show();
        runPendingEvents();
        const int lineWithPadding = oneLine->fontMetrics().height() + style.padding.top() + style.padding.bottom();
        EXPECT_GE(oneLine->height(), 48);
        EXPECT_LE(oneLine->height(), std::max(48, lineWithPadding + 4)) << "no room for a second line";
    }
}

}  // namespace
}  // namespace practice_surfaces_test
}  // namespace verdane::test
