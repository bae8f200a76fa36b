// Renders the shared views in all four presets to <build>/gallery/ so a
// reviewer can look at them.
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/widgets/controls/app_copy_button.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "core/widgets/menus/app_toolbar_menu.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/icons/animated_assistant_icon.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/controls/app_choice_grid.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/refresh/desktop_refresh_button.h"
#include "core/widgets/controls/search_date_field.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "core/widgets/icons/verdane_app_icon.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// The views of the first column: dialogs, menus and text.
QWidget* dialogsColumn(QWidget* themed) {
    // The page hangs under the themed window from the start, and views that take a parent get the
    // page, so the theme can be reached from them while they are being built.
    auto* page = new QWidget(themed);
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(new VerdaneAppIcon(40));
    // The `co_return` makes the lambda a coroutine that finishes at once, so the button has a
    // valid action with no work behind it.
    row->addWidget(new DesktopRefreshButton([]() -> QCoro::Task<> { co_return; }, QStringLiteral("Refresh")));
    row->addWidget(new AppCopyButton(QStringLiteral("text")));
    row->addWidget(new AnimatedAssistantIcon(verdaneAssistantIcon, 24, page));
    // The builder ignores the toolbar and the controller it is handed and returns a bare button;
    // the picture needs no click handler.
    auto* toolbar = new AppToolbarMenu(
        {new QPushButton(QStringLiteral("Rename"))},
        [](AppToolbarMenu*, AppMenuController*) {
            auto* more = new QToolButton;
            more->setText(QStringLiteral("⋮"));
            return more;
        },
        {}, page);
    row->addWidget(toolbar);
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Input field"));
    row->addWidget(field);
    // Widgets added to the row without a parent, such as the icon and the line edit, get the page
    // as parent here, when the row joins the page's layout.
    layout->addLayout(row);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    // Set while the button is new: a style sheet rule that selects on a dynamic property is not
    // applied again by itself when the property changes later.
    ok->setProperty("buttonRole", QStringLiteral("filled"));
    // Dialog and menu panel are laid out as ordinary widgets instead of being opened, so both
    // appear in the same picture as the rest.
    layout->addWidget(new AppAdaptiveAlertDialog({.title = QStringLiteral("Dialog title"),
                                                  .content = new QLabel(QStringLiteral("A dialog body on its panel.")),
                                                  .actions = {new QPushButton(QStringLiteral("Cancel")), ok}},
                                                 page));
    layout->addWidget(new AppGlassMenuPanel({appMenuItem(1, QStringLiteral("Edit"), VerdaneIcon{0xE3C9}),
                                             appMenuItem(2, QStringLiteral("Delete"), VerdaneIcon{0xE872}, false)},
                                            QStringLiteral("liquid-glass-context-menu-surface"), 232, page));
    layout->addWidget(new AppChoiceGrid(
        6, [](int i) { return new QPushButton(QStringLiteral("Choice %1").arg(i + 1)); }, 112, 40));
    AppMarkdownBodyParams md;
    // The sample gathers awkward cases: a quote as the first block, a code block directly after a
    // table, and bold text that ends in a full-width comma with a letter right behind it. Under
    // CommonMark's flanking rule that last `**` does not close the bold run, so plain CommonMark
    // would leave the asterisks visible.
    md.content = QStringLiteral(
        "> A quote first\n\n## Markdown\n\n**重点，**后文 and `code` [link](https://example.com)\n\n"
        "```\nlet code = block\n```\n\n| head | cell |\n|---|---|\n| 1 | 2 |\n\n```\nafter = table\n```");
    auto* body = new AppMarkdownBody(md, page);
    // Keeps the layout from squeezing the body when the column is short of height.
    body->setMinimumHeight(300);
    layout->addWidget(body);
    layout->addWidget(new AiGeneratedNotice(
        {.text = QStringLiteral("An answer")},
        [](const AiReadAloudRequest&) {
            auto* play = new QToolButton;
            play->setText(QStringLiteral("▶"));
            return play;
        },
        page));
    auto* glowing = new AiProcessingBorder(
        new AppAdaptiveContentPanel(new QLabel(QStringLiteral("AI at work")), {}, page), 28, page);
    // Turned on so that the picture shows the border in its active state.
    glowing->setActive(true);
    layout->addWidget(glowing);
    layout->addStretch();
    return page;
}

// The views of the second column: form controls, pickers and small controls.
QWidget* controlsColumn(QWidget* themed) {
    auto* page = new QWidget(themed);
    auto* layout = new QVBoxLayout(page);
    AppInputDecoration title;
    title.labelText = QStringLiteral("Title");
    title.hintText = QStringLiteral("Name your goal");
    // The title is given both to the field label and to the decoration. Classic presets show the
    // decoration's label and glass presets the one above the field, so each picture has it once.
    layout->addWidget(new AppAdaptiveFieldLabel(
        QStringLiteral("Title"), new AppInputDecorator(new QLineEdit, appAdaptiveInputDecoration(themed, title), page),
        true, page));
    layout->addWidget(new AppAdaptiveContentPanel(new QLabel(QStringLiteral("Content panel")), {}, page));
    layout->addWidget(new AppAdaptiveSelectorTile(new QLabel(QStringLiteral("Selector tile")), {.onTap = [] {}}, page));
    layout->addWidget(new AppAdaptiveSelectorTile(new QLabel(QStringLiteral("Selector tile with error")),
                                                  {.onTap = [] {}, .error = true}, page));
    layout->addWidget(new SearchDateField(true, std::nullopt, {}, page));
    // A fixed date keeps the picture the same from day to day.
    layout->addWidget(new SearchDateField(false, QDate(2026, 12, 15), {}, page));
    layout->addWidget(new AppHourMinutePicker({.hour = 7, .minute = 30}, page));
    auto* choices = new QHBoxLayout;
    choices->addWidget(new AppSelectionButton(
        QStringLiteral("Selected"), true, [] {}, {}, page));
    choices->addWidget(new AppSelectionButton(
        QStringLiteral("Choice"), false, [] {}, {}, page));
    // Like the first button but with no callback at all, where the other two get one that does
    // nothing.
    choices->addWidget(new AppSelectionButton(QStringLiteral("Disabled"), true, {}, {}, page));
    layout->addLayout(choices);
    auto* chips = new QHBoxLayout;
    chips->addWidget(new AppAssociationChip(QStringLiteral("Generosity"), AppColorSwatch::green(), false, {}, page));
    chips->addWidget(new AppAssociationChip(QStringLiteral("A goal with a long name that is cut"),
                                            AppColorSwatch::blue(), true, 140, page));
    chips->addStretch();
    layout->addLayout(chips);
    layout->addWidget(new SettingsActionTile(
        {0xE894}, QStringLiteral("Language"), QStringLiteral("English"), [] {}, page));
    layout->addWidget(new SettingsActionTile({0xE88E}, QStringLiteral("Version"), std::nullopt, {}, page));
    auto* fabRow = new QHBoxLayout;
    // The stretch comes before the button and pushes it to the right edge.
    fabRow->addStretch();
    fabRow->addWidget(new AppAdaptiveFloatingActionButton(
        {0xE145}, [] {}, QStringLiteral("Add"), QStringLiteral("add"), page));
    layout->addLayout(fabRow);
    layout->addStretch();
    return page;
}

// For each preset it themes a window, builds both columns in it, waits for the views to settle,
// then grabs, saves and samples the picture. The pictures are also kept for comparing presets at
// the end.
TEST(GalleryTest, RendersSharedViewsInEveryPreset) {
    const QString folder = test::galleryFolder();
    ASSERT_FALSE(folder.isEmpty());
    std::vector<QImage> shots;
    for (const AppThemePresetInfo& info : appThemePresets()) {
        QWidget window;
        // The theme has to be in place before the columns are made: `controlsColumn` derives its
        // input decoration from the window's theme while building.
        AppTheme::apply(&window, AppThemeFactory::build(info.preset));
        // A still picture: the animated views show their first frame.
        AppElegantMotionScope::publish(&window, false);
        auto* layout = new QVBoxLayout(&window);
        // Without margins the backdrop reaches the window's corner, where its colour is sampled
        // two pixels in.
        layout->setContentsMargins(0, 0, 0, 0);
        // The views are made under the themed window so they take its family.
        auto* columns = new QWidget(&window);
        auto* grid = new QGridLayout(columns);
        grid->addWidget(dialogsColumn(&window), 0, 0);
        grid->addWidget(controlsColumn(&window), 0, 1);
        layout->addWidget(new AppThemeBackdrop(columns));
        // The layout's minimum size can make the window larger than asked, which is why the sample
        // position below comes from the picture's own size.
        window.resize(1200, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(test::viewsSettled());
        const QImage shot = window.grab().toImage();
        // One file per preset, named by its storage value; a later run writes over it.
        const QString path = folder + QStringLiteral("/") + QLatin1String(info.storageValue) + QStringLiteral(".png");
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        // The backdrop shows the preset's surface colour.
        EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2).rgb(),
                  AppTheme::of(&window)->scheme.surface.rgb());
        shots.push_back(shot);
    }
    // The indexes rely on the order of `appThemePresets()`: the two light presets at 0 and 2, the
    // dark ones at 1 and 3.
    EXPECT_NE(shots[0], shots[2]);  // classic and glass light differ
    EXPECT_NE(shots[1], shots[3]);
}

// A language-switch entry of its own: a flag, then the language's name.
QWidget* localeEntry() {
    // Made without a parent, so whoever calls the builder takes the row over.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(new QLabel(QStringLiteral("TW")));
    // The stretch of 1 gives the name all spare width, which keeps the short label at the left.
    layout->addWidget(new QLabel(QStringLiteral("繁體中文")), 1);
    return row;
}

// Opens the menu by a real click in each preset, moves the highlight by key, and grabs the popup
// itself.
TEST(GalleryTest, RendersOpenMenusInEveryPreset) {
    const QString folder = test::galleryFolder();
    ASSERT_FALSE(folder.isEmpty());
    std::vector<QImage> shots;
    for (const AppThemePresetInfo& info : appThemePresets()) {
        QWidget window;
        AppTheme::apply(&window, AppThemeFactory::build(info.preset));
        AppElegantMotionScope::publish(&window, false);
        auto* layout = new QVBoxLayout(&window);
        // The entries mix value types, two ints and a QLocale. The last one is drawn by
        // `localeEntry`, with its name also passed as plain text beside the builder.
        auto* button = new AppAdaptivePopupMenuButton(
            {appMenuItem(1, QStringLiteral("Edit"), VerdaneIcon{0xE3C9}),
             appMenuItem(2, QStringLiteral("Delete"), VerdaneIcon{0xE872}, false),
             {QLocale(QLocale::Chinese, QLocale::Taiwan), localeEntry, true, QStringLiteral("繁體中文")}},
            &window);
        // The alignment keeps the button at its own size in the top left corner instead of letting
        // it fill the window.
        layout->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The click has to return while the menu is still open: a menu that ran its own event loop
        // would block here, and the lookup below would come too late.
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << info.storageValue;
        // With a null widget QTest sends the key to the keyboard grabber or, failing that, to the
        // active popup. The cast picks the QWidget overload, as a bare `nullptr` would be
        // ambiguous with QWindow.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Down);  // the first entry highlighted
        EXPECT_TRUE(test::viewsSettled());
        // The popup is a window of its own, so a grab of `window` would not contain it.
        const QImage shot = popup->grab().toImage();
        // The prefix keeps these files apart from the column pictures in the same folder.
        const QString path =
            folder + QStringLiteral("/menus-") + QLatin1String(info.storageValue) + QStringLiteral(".png");
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        // Three entries of at least 48 each make 144.
        EXPECT_GE(shot.height(), 3 * 48) << info.storageValue;
        shots.push_back(shot);
        // Closed before the next round, so that `activePopupWidget()` there can only find the new
        // menu.
        popup->close();
    }
    EXPECT_NE(shots[0], shots[1]);  // light and dark differ
    EXPECT_NE(shots[2], shots[3]);
}

}  // namespace
}  // namespace verdane
