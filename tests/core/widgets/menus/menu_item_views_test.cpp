/*
 * Drives popup and context menus with custom entry views in the classic and the glass family
 * through one common handle. A test opens a menu, finds it as the active popup, then clicks or
 * sends keys and compares the value that comes back. Context menus are tasks, so their actions run
 * in a callback while the task is waiting; button menus report through a signal instead. Disabled
 * entries, keyboard order, accessible names, highlight colours and the room left at the window's
 * edges are covered.
 */
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/theme/app_theme.h"
#include "tests/support/widget_fixture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

namespace verdane {
namespace {

using test::ThemedWindow;

// These locales are the values the entries carry, so a test recognises a choice by comparing
// locales. `simplified` belongs to the disabled entry and is never an expected result.
const QLocale english(QLocale::English);
const QLocale simplified(QLocale::Chinese, QLocale::China);
const QLocale traditional(QLocale::Chinese, QLocale::Taiwan);

// A language-switch entry: a flag, then the language's own name.
AppMenuItemViewBuilder localeRow(QString flag, QString name) {
    // Hands back a builder, not a widget, so a view can be made whenever a menu needs one. The
    // strings are captured by copy because the builder outlives this call.
    return [flag, name] {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        auto* flagLabel = new QLabel(flag);
        // The name lets a test find the flag inside whatever widget the menu puts around the row.
        flagLabel->setObjectName(QStringLiteral("locale-flag"));
        layout->addWidget(flagLabel);
        layout->addWidget(new QLabel(name));
        return row;
    };
}

// The middle entry is disabled.
QList<AppAdaptivePopupMenuItem> localeItems() {
    // The last string of each entry is the name that accessibleName is expected to report; the
    // view itself is only a widget with two labels.
    return {
        {english, localeRow(QStringLiteral("GB"), QStringLiteral("English")), true, QStringLiteral("English")},
        {simplified, localeRow(QStringLiteral("CN"), QStringLiteral("简体中文")), false, QStringLiteral("简体中文")},
        {traditional, localeRow(QStringLiteral("TW"), QStringLiteral("繁體中文")), true, QStringLiteral("繁體中文")},
    };
}

// The open menu of either family, driven the way a user would.
struct OpenMenu {
    // At most one of the two is used at a time, and neither is owned. They stay usable only while
    // the popup exists, so take a new handle with find after opening another menu.
    QMenu* classic = nullptr;
    AppGlassMenuPanel* glass = nullptr;

    // Looks at the active popup only. A classic menu is the popup itself, while the glass panel is
    // a child somewhere within it. With no popup both pointers stay null and shown() is false.
    static OpenMenu find() {
        OpenMenu menu;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menu.classic = qobject_cast<QMenu*>(popup);
            menu.glass = popup->findChild<AppGlassMenuPanel*>();
        }
        return menu;
    }
    bool shown() const { return classic || glass; }
    // The one accessor besides shown() that accepts an empty handle, for which it answers 0. The
    // others need an open menu and an index in range.
    int count() const { return classic ? int(classic->actions().size()) : glass ? int(glass->buttons().size()) : 0; }
    // What shows entry `i`: the classic entry or the glass item button.
    QWidget* entry(int i) const {
        // Relies on every classic entry being a QWidgetAction that has a default widget.
        if (classic)
            return qobject_cast<QWidgetAction*>(classic->actions().at(i))->defaultWidget();
        return glass->buttons().at(i);
    }
    QString accessibleName(int i) const {
        return classic ? classic->actions().at(i)->text() : glass->buttons().at(i)->accessibleName();
    }
    void click(int i) const {
        // QMenu works out the entry from the mouse position, so the click goes to the menu at the
        // centre of the entry's rectangle. A glass entry is a button and receives the click
        // itself.
        if (classic) {
            QTest::mouseClick(classic, Qt::LeftButton, {}, classic->actionGeometry(classic->actions().at(i)).center());
        } else {
            QTest::mouseClick(glass->buttons().at(i), Qt::LeftButton);
        }
    }
    // A key as the application delivers it: to the popup's focused widget.
    static void key(Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); }
};

// Runs a context menu to completion, acting on it once it is shown; the outer
// optional is empty when the menu never completed.
std::optional<std::optional<QVariant>> runContextMenu(QWidget* context, QPoint local,
                                                      QList<AppAdaptivePopupMenuItem> items,
                                                      const std::function<void(const OpenMenu&)>& act) {
    // `local` is in the coordinates of `context`, and the menu wants global ones. The inner
    // optional of the result is empty when the menu closed without a choice.
    auto task = showAppAdaptiveContextMenu(context, context->mapToGlobal(local), std::move(items));
    return test::runMenu(std::move(task), [&] {
        const OpenMenu menu = OpenMenu::find();
        EXPECT_TRUE(menu.shown());
        // The check above only records a failure, so this guard keeps `act` from using an empty
        // handle.
        if (menu.shown())
            act(menu);
    });
}

// Runs the whole life of a button menu in each preset: open, inspect the entries, highlight by
// key, choose with the mouse, close.
TEST(AppMenuItemViewTest, CustomViewsShowInEveryPresetAndNameTheirEntries) {
    for (const AppThemePresetInfo& info : appThemePresets()) {
        const AppThemePreset preset = info.preset;
        ThemedWindow window(preset);
        auto* button = new AppAdaptivePopupMenuButton(localeItems(), &window.widget);
        button->move(400, 10);
        button->show();
        QVariant selected;
        QObject::connect(button, &AppAdaptivePopupMenuButton::selected, [&](const QVariant& v) { selected = v; });
        QTest::mouseClick(button, Qt::LeftButton);
        const OpenMenu menu = OpenMenu::find();
        ASSERT_TRUE(menu.shown()) << int(preset);
        ASSERT_EQ(menu.count(), 3);
        for (int i = 0; i < 3; ++i) {
            auto* flag = menu.entry(i)->findChild<QLabel*>(QStringLiteral("locale-flag"));
            ASSERT_NE(flag, nullptr) << int(preset) << " entry " << i;
            EXPECT_TRUE(flag->isVisible()) << int(preset) << " entry " << i;
            // 48 is the lowest height accepted, even though the custom view itself may need less.
            EXPECT_GE(menu.entry(i)->height(), 48) << int(preset) << " entry " << i;
            // Only index 1, the Simplified Chinese entry, is disabled.
            EXPECT_EQ(menu.entry(i)->isEnabled(), i != 1) << int(preset) << " entry " << i;
        }
        EXPECT_EQ(menu.entry(2)->findChild<QLabel*>(QStringLiteral("locale-flag"))->text(), QStringLiteral("TW"));
        EXPECT_EQ(menu.accessibleName(2), QStringLiteral("繁體中文")) << int(preset);
        // The entry the keyboard reaches is highlighted under its view.
        OpenMenu::key(Qt::Key_Down);
        QWidget* popup = QApplication::activePopupWidget();
        // Taken after the key press, so that the picture contains the highlight.
        const QImage shot = popup->grab().toImage();
        const auto besideTheView = [&](int i) {
            // Samples a point 4 pixels from the entry's left edge at half its height, beside the
            // view's own content. pixelColor counts device pixels, so at a ratio of 2 the point
            // (4, 24) is read at (8, 48).
            const QPoint at = menu.entry(i)->mapTo(popup, QPoint(4, menu.entry(i)->height() / 2));
            return shot.pixelColor(at * shot.devicePixelRatio());
        };
        // One Down from a fresh menu highlights entry 0 and leaves entry 2 plain, so their
        // backgrounds must differ.
        EXPECT_NE(besideTheView(0), besideTheView(2)) << int(preset);
        menu.click(2);
        EXPECT_EQ(selected.toLocale(), traditional) << int(preset);
        // The button may report the menu as closed only after further events, so its state is
        // polled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !button->menuOpen(); }, 1000)) << int(preset);
    }
}

// The two entries differ in just the points under test: the first has a glyph and no name of its
// own, the second has no glyph and an explicit name.
TEST(AppMenuItemViewTest, UsualRowShowsItsGlyphAndTextAndIsNamedByTheText) {
    const VerdaneIcon translate = resolveVerdaneIcon(QStringLiteral("material-symbols:translate"));
    for (const AppThemePresetInfo& info : appThemePresets()) {
        const AppThemePreset preset = info.preset;
        ThemedWindow window(preset);
        QList<AppAdaptivePopupMenuItem> items{
            appMenuItem(QStringLiteral("language"), QStringLiteral("Language"), translate),
            appMenuItem(QStringLiteral("delete"), QStringLiteral("Delete")),
        };
        // A name set here takes the place of the text for assistive technology; entry 0 shows the
        // default, where the text is the name.
        items[1].accessibleName = QStringLiteral("Delete the note");
        auto* button = new AppAdaptivePopupMenuButton(items, &window.widget);
        button->show();
        QTest::mouseClick(button, Qt::LeftButton);
        const OpenMenu menu = OpenMenu::find();
        ASSERT_TRUE(menu.shown()) << int(preset);
        auto* row = menu.entry(0)->findChild<AppMenuItemRow*>();
        ASSERT_NE(row, nullptr) << int(preset);
        EXPECT_EQ(row->text(), QStringLiteral("Language"));
        EXPECT_EQ(row->icon(), translate);
        EXPECT_TRUE(row->label()->isVisible());
        EXPECT_EQ(row->label()->font().pixelSize(), 14) << int(preset);
        // The text starts after the glyph's room in a row with a glyph.
        const int withGlyph = row->label()->geometry().left();
        const int without = menu.entry(1)->findChild<AppMenuItemRow*>()->label()->geometry().left();
        // Both left edges are measured within the label's parent, so the position of the entries
        // in the menu plays no part and only the 36 pixels for the glyph remain.
        EXPECT_EQ(withGlyph - without, 36) << int(preset);
        EXPECT_EQ(menu.accessibleName(0), QStringLiteral("Language")) << int(preset);
        EXPECT_EQ(menu.accessibleName(1), QStringLiteral("Delete the note")) << int(preset);
        // Closes the menu without a choice, so that no popup is left over when the next preset
        // begins.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !button->menuOpen(); }, 1000)) << int(preset);
    }
}

TEST(AppMenuItemViewTest, ContextMenuReturnsWhatPointerAndKeysChoose) {
    // `act` runs while the menu is open and must end with it closed, or the task never completes.
    // An empty `expected` stands for a menu dismissed without a choice.
    struct Case {
        const char* name;
        std::function<void(const OpenMenu&)> act;
        std::optional<QLocale> expected;
    };
    const std::vector<Case> cases{
        {"click on an enabled entry", [](const OpenMenu& m) { m.click(0); }, english},
        {"click on the disabled entry does nothing; Escape then dismisses",
         [](const OpenMenu& m) {
             // The click on the disabled entry must leave the menu open, which a new lookup
             // confirms. Escape is then needed to end the case.
             m.click(1);
             EXPECT_TRUE(OpenMenu::find().shown());
             OpenMenu::key(Qt::Key_Escape);
         },
         std::nullopt},
        {"Down, Return takes the first entry",
         [](const OpenMenu&) {
             // Nothing is highlighted in a fresh menu, so the first Down reaches entry 0.
             OpenMenu::key(Qt::Key_Down);
             OpenMenu::key(Qt::Key_Return);
         },
         english},
        {"Down skips the disabled entry; Enter takes the next enabled one",
         [](const OpenMenu&) {
             // The first Down reaches entry 0 and the second passes over the disabled entry 1 to
             // entry 2. Key_Enter is the keypad key, so both confirming keys are covered by the
             // cases.
             OpenMenu::key(Qt::Key_Down);
             OpenMenu::key(Qt::Key_Down);
             OpenMenu::key(Qt::Key_Enter);
         },
         traditional},
        {"Up from nothing lands on the last entry",
         [](const OpenMenu&) {
             // With nothing highlighted, Up comes in from the end and reaches entry 2 directly.
             OpenMenu::key(Qt::Key_Up);
             OpenMenu::key(Qt::Key_Return);
         },
         traditional},
        {"Escape dismisses", [](const OpenMenu&) { OpenMenu::key(Qt::Key_Escape); }, std::nullopt},
    };
    for (const AppThemePresetInfo& info : appThemePresets()) {
        const AppThemePreset preset = info.preset;
        for (const Case& c : cases) {
            ThemedWindow window(preset);
            const auto chosen = runContextMenu(&window.widget, {120, 80}, localeItems(), c.act);
            // Stops if the menu never completed, since the next lines read the inner optional.
            ASSERT_TRUE(chosen.has_value()) << c.name << " " << int(preset);
            // Both must be empty or both filled; the value is compared only in the second case.
            ASSERT_EQ(chosen->has_value(), c.expected.has_value()) << c.name << " " << int(preset);
            if (c.expected) {
                EXPECT_EQ((*chosen)->toLocale(), *c.expected) << c.name << " " << int(preset);
            }
        }
    }
}

// Puts the pointer in two opposite corners, where a menu as wide as its text would be pushed past
// the edge.
TEST(AppMenuItemViewTest, LongEntriesKeepTheGlassContextMenuInsideTheSafeArea) {
    const QString longText = QStringLiteral("A language name far too long for any menu of two hundred pixels");
    const QList<AppAdaptivePopupMenuItem> items{
        appMenuItem(1, longText, resolveVerdaneIcon(QStringLiteral("material-symbols:translate"))),
        {2, localeRow(QStringLiteral("TW"), QStringLiteral("繁體中文"))},
    };
    struct Case {
        const char* name;
        QPoint pointer;
    };
    // (599, 399) is the last pixel of the 600 x 400 window.
    for (const Case& c : {Case{"top-left corner", {0, 0}}, Case{"bottom-right corner", {599, 399}}}) {
        ThemedWindow window(AppThemePreset::liquidGlassLight, {600, 400});
        const auto chosen = runContextMenu(&window.widget, c.pointer, items, [&](const OpenMenu& m) {
            ASSERT_NE(m.glass, nullptr);
            // The menu is a window of its own: compare in global coordinates.
            const QRect panel =
                QRect(m.glass->mapToGlobal(QPoint(0, 0)) - window.widget.mapToGlobal(QPoint(0, 0)), m.glass->size())
                    .marginsRemoved(m.glass->shadowMargins());
            // A margin of 8 on each side leaves 600 - 16 = 584 by 400 - 16 = 384. The shadow has
            // been taken off the panel, so it may reach into the margin.
            EXPECT_TRUE(QRect(8, 8, 584, 384).contains(panel))
                << c.name << " " << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height();
            EXPECT_LE(panel.width(), 232) << c.name;
            // The usual row gives way: its text is cut short instead of the entries overflowing.
            for (int i = 0; i < m.count(); ++i) {
                const QRect entry(m.entry(i)->mapTo(m.glass, QPoint(0, 0)), m.entry(i)->size());
                // QRect::right is the last column inside the rectangle, hence the - 1: a panel 260
                // wide with a right shadow of 14 lets entries reach column 245.
                EXPECT_LE(entry.right(), m.glass->width() - 1 - m.glass->shadowMargins().right())
                    << c.name << " entry " << i;
            }
            OpenMenu::key(Qt::Key_Escape);
        });
        ASSERT_TRUE(chosen.has_value()) << c.name;
        EXPECT_FALSE(chosen->has_value()) << c.name;
    }
}

// First checks the colour rule as a plain function of the state, then follows a real entry through
// the same states.
TEST(AppMenuItemButtonTest, OverlayFollowsTheStateWithPressedOverHoveredOverFocused) {
    const auto theme = AppThemeFactory::build(AppThemePreset::liquidGlassDark);
    const QColor pressed = withAlpha(theme->scheme.onSurface, 0.12);
    const QColor hovered = withAlpha(theme->scheme.onSurface, 0.07);
    const QColor focused = withAlpha(theme->scheme.primary, 0.12);
    struct Case {
        AppInteractionState state;
        QColor expected;
    };
    // Each row switches on one more state than the row before, so the newest one has to win:
    // hovered over focused, pressed over both, and disabled clears everything.
    const std::vector<Case> cases{
        {{}, Qt::transparent},
        {{.focused = true}, focused},
        {{.focused = true, .hovered = true}, hovered},
        {{.pressed = true, .focused = true, .hovered = true}, pressed},
        {{.disabled = true, .pressed = true, .focused = true, .hovered = true}, Qt::transparent},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appMenuItemOverlay(*theme, c.state), c.expected)
            << c.state.disabled << c.state.pressed << c.state.focused << c.state.hovered;
    }

    // The states as a real entry reaches them: focus from the keyboard, then a press.
    ThemedWindow window(AppThemePreset::liquidGlassDark);
    const auto chosen = runContextMenu(&window.widget, {100, 100}, localeItems(), [&](const OpenMenu& m) {
        ASSERT_NE(m.glass, nullptr);
        auto* first = m.glass->buttons().at(0);
        EXPECT_EQ(first->overlay(), QColor(Qt::transparent));
        OpenMenu::key(Qt::Key_Down);
        // The colour check that follows makes sense only if the key really moved the focus here.
        ASSERT_TRUE(first->hasFocus());
        EXPECT_EQ(first->overlay(), focused);
        // Press and release are sent separately so that the pressed colour can be read in between.
        // The entry keeps its focus meanwhile, which shows pressed winning over focused.
        QTest::mousePress(first, Qt::LeftButton);
        EXPECT_EQ(first->overlay(), pressed);
        EXPECT_EQ(m.glass->buttons().at(1)->overlay(), QColor(Qt::transparent));
        // The release completes the click and chooses the entry, which ends the menu with the
        // English locale.
        QTest::mouseRelease(first, Qt::LeftButton);
    });
    ASSERT_TRUE(chosen && chosen->has_value());
    EXPECT_EQ((*chosen)->toLocale(), english);
}

}  // namespace
}  // namespace verdane
