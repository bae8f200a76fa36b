/*
 * Checks small controls one at a time: selector tile, floating action button, selection button,
 * association chip, settings tile and AI notice. The tests put a control under a ThemedWindow,
 * which supplies the theme of one preset, then read back its resolved colours, sizes and texts and
 * compare them with that theme's scheme or with fixed values. In several of them simulated clicks
 * raise a local counter, which shows which variants react to the mouse. Controls take their theme
 * from the window they stand in, so the parent decides which colours are expected.
 */
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "tests/support/widget_fixture.h"

#include <QLayout>
#include <QLabel>
#include <QToolButton>

namespace verdane {
namespace {

using test::ThemedWindow;

TEST(AppAdaptiveSelectorTileTest, ErrorBorderOnBothFamiliesAndInertWithoutCallback) {
    // A width of 0 stands for "no border"; the colour of such a row is a placeholder and is not
    // compared.
    struct Case {
        AppThemePreset preset;
        bool error;
        QColor border;
        double width;
    };
    // The table is filled before any window exists, so the expected glass colours come straight
    // from the factory instead of from AppTheme::of.
    const AppColorScheme glassScheme = AppThemeFactory::build(AppThemePreset::liquidGlassDark)->scheme;
    const std::vector<Case> cases{
        {AppThemePreset::liquidGlassDark, true, glassScheme.error, 1.4},
        {AppThemePreset::liquidGlassDark, false, QColor(), 0},
        {AppThemePreset::classicLight, true, QColor::fromRgba(0xFFF44336), 1},
        {AppThemePreset::classicLight, false, QColor::fromRgba(0xFFE0E0E0), 1},
        {AppThemePreset::classicDark, false, AppThemeFactory::build(AppThemePreset::classicDark)->scheme.outlineVariant,
         1},
    };
    for (const Case& c : cases) {
        ThemedWindow window(c.preset);
        // The tile is declared after its window and so is destroyed first, which takes it out of
        // the parent's child list. In the other order the parent would try to delete an object
        // that lives on the stack.
        AppAdaptiveSelectorTile tile(new QLabel(QStringLiteral("Seed")), {.onTap = [] {}, .error = c.error},
                                     &window.widget);
        const auto look = tile.look();
        EXPECT_DOUBLE_EQ(look.borderWidth, c.width) << storageValue(c.preset).toStdString() << c.error;
        if (c.width > 0)
            EXPECT_EQ(look.borderColor, c.border) << storageValue(c.preset).toStdString() << c.error;
    }
    ThemedWindow light(AppThemePreset::liquidGlassLight);
    // Neither a child nor options are given, so this reads the default fill and radius of the
    // glass look.
    AppAdaptiveSelectorTile lightTile(nullptr, {}, &light.widget);
    EXPECT_EQ(lightTile.look().fill, withAlpha(AppTheme::of(&light.widget)->scheme.surfaceContainerHighest, 0.12));
    EXPECT_EQ(AppAdaptiveSelectorTile(nullptr, {}, &light.widget).look().radius, 18);

    int taps = 0;
    // These two are made with new because the window, as their parent, deletes them.
    auto* tappable =
        new AppAdaptiveSelectorTile(new QLabel(QStringLiteral("a")), {.onTap = [&] { ++taps; }}, &light.widget);
    auto* inert = new AppAdaptiveSelectorTile(new QLabel(QStringLiteral("b")), {}, &light.widget);
    // The tiles cover y 10 to 58 and y 70 to 118, so neither lies over the other when the mouse
    // events arrive.
    tappable->setGeometry(10, 10, 200, 48);
    inert->setGeometry(10, 70, 200, 48);
    tappable->show();
    inert->show();
    QTest::mouseClick(tappable, Qt::LeftButton);
    // Press and release are sent separately because pressed() can only tell something while the
    // button is still down; a full click would have cleared the state again.
    QTest::mousePress(inert, Qt::LeftButton);
    EXPECT_FALSE(inert->pressed());
    QTest::mouseRelease(inert, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(AppAdaptiveFloatingActionButtonTest, GlassFloatsAboveTheNavigationClearance) {
    const VerdaneIcon add{0xE145};
    // An empty clearance means that nothing is published on the window, which must give the same
    // result as a published 0. The bottom value is what clearance() has to report.
    struct Case {
        std::optional<double> clearance;
        int bottom;
    };
    // The clearance does not grow one for one with the bottom padding: a padding of 0 gives 88 and
    // a padding of 20 gives 100, only 12 more.
    for (const Case& c :
         {Case{std::nullopt, 0}, Case{0, 0}, Case{AppBottomNavigationClearance::forBottomPadding(0), 88},
          Case{AppBottomNavigationClearance::forBottomPadding(20), 100}}) {
        ThemedWindow window(AppThemePreset::liquidGlassLight);
        if (c.clearance)
            AppBottomNavigationClearance::publish(&window.widget, *c.clearance);
        int presses = 0;
        auto* fab = new AppAdaptiveFloatingActionButton(
            add, [&] { ++presses; }, QString(), QStringLiteral("add-goal"), &window.widget);
        fab->show();
        EXPECT_EQ(fab->clearance(), c.bottom);
        // The spacer widget may exist only when there is something to clear: it is absent for 0
        // and present for 88 and 100.
        EXPECT_EQ(fab->findChild<QWidget*>(QStringLiteral("adaptive-liquid-fab-navigation-clearance")) != nullptr,
                  c.bottom > 0);
        auto* surface = qobject_cast<AppGlassSurface*>(fab->button());
        // A fatal assertion, because the next lines dereference the surface. The cast yields null
        // if the glass preset built some other kind of button.
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->objectName(), QStringLiteral("add-goal"));
        EXPECT_TRUE(surface->toolTip().isEmpty());
        // The click goes to the inner tool button, which is the part that receives the mouse, and
        // not to the glass surface around it.
        auto* hit = fab->findChild<QToolButton*>(QStringLiteral("adaptive-liquid-fab-hit-target"));
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->size(), QSize(56, 56));
        QTest::mouseClick(hit, Qt::LeftButton);
        EXPECT_EQ(presses, 1);
    }
    // A later change of the clearance moves the button.
    ThemedWindow window(AppThemePreset::liquidGlassDark);
    auto* fab = new AppAdaptiveFloatingActionButton(add, {}, QStringLiteral("Add"), {}, &window.widget);
    fab->show();
    // Published only after the button is built and shown, and read back without running the event
    // loop, so the button has to take the new value at once.
    AppBottomNavigationClearance::publish(&window.widget, 96);
    EXPECT_EQ(fab->clearance(), 96);
    EXPECT_EQ(fab->button()->toolTip(), QStringLiteral("Add"));
    // The classic family ignores the clearance.
    ThemedWindow classic(AppThemePreset::classicLight);
    // Here the clearance is already in place when the button is made, so the 0 below comes from
    // the classic preset and not from a missing value.
    AppBottomNavigationClearance::publish(&classic.widget, 96);
    auto* plain = new AppAdaptiveFloatingActionButton(add, {}, {}, QStringLiteral("add"), &classic.widget);
    plain->show();
    EXPECT_EQ(plain->clearance(), 0);
    EXPECT_EQ(qobject_cast<AppGlassSurface*>(plain->button()), nullptr);
    EXPECT_EQ(plain->button()->objectName(), QStringLiteral("add"));
    EXPECT_DOUBLE_EQ(AppBottomNavigationClearance::of(nullptr), 0);
}

// Whether two colours are within a few steps of each other (a hover tint is 8 %).
bool near(const QColor& a, const QColor& b) {
    // Adds up the differences of red, green and blue and ignores alpha. Differences of 20, 20 and
    // 19 give 59 and pass; 20 in all three give 60 and fail.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
}

TEST(AppAdaptiveFloatingActionButtonTest, AClassicButtonMadeBeforeItsWindowTakesThatWindowsTheme) {
    // The home page makes its record button first and places it afterwards.
    for (const AppThemePreset preset : {AppThemePreset::classicDark, AppThemePreset::classicLight}) {
        SCOPED_TRACE(storageValue(preset).toStdString());
        // Made without a parent, so at this point there is no window whose theme it could take.
        // From setParent on, the window owns it.
        auto* fab = new AppAdaptiveFloatingActionButton(VerdaneIcon{0xE145}, {}, {}, QStringLiteral("add"));
        ThemedWindow window(preset, {200, 200});
        fab->setParent(&window.widget);
        // QWidget::setParent hides the widget, so it must be shown again after the move.
        fab->show();
        // Lets the events queued by the move and the show run before sizes and pixels are read.
        QTest::qWait(0);
        const AppColorScheme& scheme = AppTheme::of(&window.widget)->scheme;
        // Built again in the window's theme, it keeps its 56-pixel size where it stands.
        EXPECT_EQ(fab->sizeHint(), QSize(56, 56));
        EXPECT_EQ(fab->size(), QSize(56, 56));
        const QImage shown = fab->button()->grab().toImage();
        // With a 56-pixel image the centre is (28, 28), and the sample 18 to the left lies at x =
        // 10, inside the button but clear of the icon.
        const QPoint centre(shown.width() / 2, shown.height() / 2);
        // The container colour beside the "+", and the "+" in the on-container colour on it.
        EXPECT_TRUE(near(shown.pixelColor(centre.x() - 18, centre.y()), scheme.primaryContainer))
            << shown.pixelColor(centre.x() - 18, centre.y()).name().toStdString() << " "
            << scheme.primaryContainer.name().toStdString();
        EXPECT_TRUE(near(shown.pixelColor(centre), scheme.onPrimaryContainer))
            << shown.pixelColor(centre).name().toStdString() << " " << scheme.onPrimaryContainer.name().toStdString();
    }
}

TEST(AppSelectionButtonTest, AShortTitleFitsOnOneLineAtTheButtonsOwnSize) {
    ThemedWindow window(AppThemePreset::liquidGlassLight);
    // Titles whose laid-out width runs a fraction past their rounded advance.
    for (const QString& title : {QStringLiteral("This month"), QStringLiteral("This week"), QStringLiteral("All time"),
                                 QStringLiteral("Recorded"), QStringLiteral("Practice another round")}) {
        AppSelectionButton button(title, true, [] {}, {}, &window.widget);
        // The size hint must leave room for the whole title. If the width were rounded down, the
        // last word would wrap and titleLines would return more than one entry.
        button.resize(button.sizeHint());
        // The title box is the button less its padding of 20 on each side.
        EXPECT_EQ(button.titleLines(button.width() - 40), QStringList{title}) << title.toStdString();
    }
}

TEST(AppSelectionButtonTest, ColoursFollowSelectionAndEnablement) {
    ThemedWindow window(AppThemePreset::liquidGlassLight);
    const AppColorScheme& s = AppTheme::of(&window.widget)->scheme;
    // The table leaves out the button that is neither selected nor enabled.
    struct Case {
        bool selected, enabled;
        QColor background, text, border;
    };
    const std::vector<Case> cases{
        {true, true, s.primary, s.onPrimary, s.primary},
        {false, true, s.surface, s.onSurface, s.outlineVariant},
        // Disabled and selected keeps the outline-variant border.
        {true, false, s.surfaceContainerHighest, withAlpha(s.onSurface, 0.38), s.outlineVariant},
    };
    for (const Case& c : cases) {
        // Enablement has no flag of its own: a null callback is what disables the button. The
        // lambda is wrapped in std::function so that both branches of the conditional have a
        // common type.
        AppSelectionButton button(QStringLiteral("Kindness"), c.selected,
                                  c.enabled ? std::function<void()>([] {}) : nullptr, {}, &window.widget);
        const auto look = button.look();
        EXPECT_EQ(look.background, c.background) << c.selected << c.enabled;
        EXPECT_EQ(look.text, c.text) << c.selected << c.enabled;
        EXPECT_EQ(look.border, c.border) << c.selected << c.enabled;
        // The checked state follows the selection even when the button is disabled.
        EXPECT_EQ(button.isChecked(), c.selected);
    }
    int presses = 0;
    // The fourth argument, 2, is the largest number of title lines.
    AppSelectionButton button(
        QStringLiteral("A long title that needs several lines to fit"), false, [&] { ++presses; }, 2, &window.widget);
    // A width of 120 less the padding of 20 on both sides leaves 80, the width passed to
    // titleLines below.
    button.resize(120, 60);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(button.selected());  // the owner decides the state
    const QStringList lines = button.titleLines(80);
    // Must be fatal, because calling last() on an empty list is not allowed.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_GE(button.minimumSizeHint().width(), 88);
}

TEST(AppAssociationChipTest, DenseSizesFamilyColoursAndEllipsisWithTooltip) {
    // Without a widget there is no text scale to apply, so the base sizes come back: 11 for dense
    // chips and 12 for the others.
    EXPECT_EQ(AppAssociationChip::labelStyle(nullptr, true).pixelSize(), 11);
    EXPECT_EQ(AppAssociationChip::labelStyle(nullptr, false).pixelSize(), 12);
    EXPECT_EQ(AppAssociationChip::labelStyle(nullptr, false).weight(), QFont::Medium);

    ThemedWindow classic(AppThemePreset::classicLight);
    const QString name = QStringLiteral("Generosity towards every person met during the whole day");
    // The name is much wider than the limit of 180, so the chip has to cut it, and the tooltip
    // then carries the full name.
    AppAssociationChip dense(name, AppColorSwatch::green(), true, 180, &classic.widget);
    const auto look = dense.look();
    EXPECT_EQ(look.padding, QMargins(8, 3, 8, 3));
    // The label uses a darker green than the fill and border, which share one base green at 15 %
    // and 80 % opacity.
    EXPECT_EQ(look.label, QColor::fromRgba(0xFF388E3C));
    EXPECT_EQ(look.fill, withAlpha(QColor::fromRgba(0xFF4CAF50), 0.15));
    EXPECT_EQ(look.border, withAlpha(QColor::fromRgba(0xFF4CAF50), 0.80));
    EXPECT_DOUBLE_EQ(look.radius, 12);
    EXPECT_TRUE(dense.shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(dense.toolTip(), name);
    EXPECT_LE(dense.maximumWidth(), 180);

    ThemedWindow dark(AppThemePreset::classicDark);
    // Without a maximum width nothing is cut, and so no tooltip is needed.
    AppAssociationChip free(name, AppColorSwatch::blue(), false, {}, &dark.widget);
    EXPECT_EQ(free.look().label, QColor::fromRgba(0xFF90CAF9));
    EXPECT_EQ(free.look().padding, QMargins(10, 4, 10, 4));
    EXPECT_EQ(free.shownText(), name);
    EXPECT_TRUE(free.toolTip().isEmpty());

    ThemedWindow glass(AppThemePreset::liquidGlassLight);
    AppAssociationChip frosted(QStringLiteral("Goal"), AppColorSwatch::blue(), false, {}, &glass.widget);
    const AppColorScheme& s = AppTheme::of(&glass.widget)->scheme;
    // On glass the chip takes its colours from the scheme, not from the swatch it was given: the
    // blue passed in appears in neither fill nor label.
    EXPECT_TRUE(frosted.look().superellipse);
    EXPECT_DOUBLE_EQ(frosted.look().radius, 14);
    EXPECT_EQ(frosted.look().fill, withAlpha(s.secondaryContainer, 0.34));
    EXPECT_EQ(frosted.look().label, s.onSecondaryContainer);
    // An alpha of 0 means that the border is not visible.
    EXPECT_EQ(frosted.look().border.alpha(), 0);
}

TEST(SettingsActionTileTest, ChevronAndTapOnlyWithACallback) {
    ThemedWindow window(AppThemePreset::classicLight);
    int taps = 0;
    auto* tappable = new SettingsActionTile(
        {0xE8B8}, QStringLiteral("Language"), QStringLiteral("English"), [&] { ++taps; }, &window.widget);
    // With std::nullopt as subtitle no label is created at all, so subtitleLabel() returns null
    // instead of an empty label.
    auto* inert = new SettingsActionTile({0xE8B8}, QStringLiteral("Version"), std::nullopt, {}, &window.widget);
    tappable->setGeometry(0, 0, 400, 80);
    inert->setGeometry(0, 100, 400, 60);
    tappable->show();
    inert->show();
    EXPECT_TRUE(tappable->hasChevron());
    EXPECT_FALSE(inert->hasChevron());
    ASSERT_NE(tappable->subtitleLabel(), nullptr);
    EXPECT_EQ(tappable->subtitleLabel()->text(), QStringLiteral("English"));
    EXPECT_EQ(inert->subtitleLabel(), nullptr);
    QTest::mouseClick(tappable, Qt::LeftButton);
    // The tile without a callback must take the click without effect; the count stays at the one
    // tap from the other tile.
    QTest::mouseClick(inert, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tappable->layout()->contentsMargins(), QMargins(16, 16, 16, 16));
}

TEST(AiGeneratedNoticeTest, LabelInTheLocaleAndTheReadAloudButtonGetsTheText) {
    ThemedWindow window(AppThemePreset::liquidGlassDark);
    // Stays empty until the builder runs, so has_value() below tells whether the notice called it.
    std::optional<AiReadAloudRequest> asked;
    // The builder receives the text, the disabled flag and the key of the notice. It must have run
    // before any event is processed, since the request is checked right after construction.
    AiGeneratedNotice notice(
        {.text = QStringLiteral("An answer"), .disabled = true, .readAloudKey = QStringLiteral("a-1")},
        [&](const AiReadAloudRequest& r) {
            asked = r;
            return new QToolButton;
        },
        &window.widget);
    EXPECT_EQ(notice.label()->text(), QStringLiteral("AI-generated content"));
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->text, QStringLiteral("An answer"));
    EXPECT_TRUE(asked->disabled);
    EXPECT_EQ(asked->readAloudKey, QStringLiteral("a-1"));
    EXPECT_NE(notice.readAloudButton(), nullptr);
    EXPECT_EQ(notice.labelColor(), AppTheme::of(&window.widget)->scheme.onSurfaceVariant);
    EXPECT_EQ(notice.layout()->contentsMargins().bottom(), 8);

    // An empty builder means no read-aloud button, and a given colour takes the place of the
    // scheme's onSurfaceVariant.
    AiGeneratedNotice chinese({.text = QStringLiteral("x"), .color = QColor(Qt::red)}, {}, &window.widget);
    // The locale changes after construction, so the label must be translated again and not just
    // once in the constructor.
    chinese.setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
    EXPECT_EQ(chinese.label()->text(), QStringLiteral("AI 生成內容"));
    EXPECT_EQ(chinese.labelColor(), QColor(Qt::red));
    EXPECT_EQ(chinese.readAloudButton(), nullptr);
}

}  // namespace
}  // namespace verdane
