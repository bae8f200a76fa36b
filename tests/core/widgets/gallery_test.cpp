// Renders the shared views in all four presets to <build>/gallery/ so a
// reviewer can look at them.
#include "core/theme/app_adaptive_dialog.h"
#include "core/theme/app_adaptive_popup_menu.h"
#include "core/theme/app_copy_button.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/app_choice_grid.h"
#include "core/widgets/app_markdown_body.h"
#include "core/widgets/desktop_refresh_button.h"
#include "core/widgets/verdane_app_icon.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// The page is returned without a parent, so the caller has to place it in a widget that takes it
// over. Child widgets added through the layouts get the page as their parent.
QWidget* galleryPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(new VerdaneAppIcon(40));
    // The co_return makes the lambda a coroutine; it finishes at once, so the button has a valid
    // refresh action with no work behind it.
    row->addWidget(new DesktopRefreshButton([]() -> QCoro::Task<> { co_return; }, QStringLiteral("Refresh")));
    row->addWidget(new AppCopyButton(QStringLiteral("text")));
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Input field"));
    row->addWidget(field);
    layout->addLayout(row);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setProperty("buttonRole", QStringLiteral("filled"));
    layout->addWidget(new AppAdaptiveAlertDialog({.title = QStringLiteral("Dialog title"),
                                                  .content = new QLabel(QStringLiteral("A dialog body on its panel.")),
                                                  .actions = {new QPushButton(QStringLiteral("Cancel")), ok}},
                                                 page));
    layout->addWidget(new AppGlassMenuPanel({{1, QStringLiteral("Edit"), {}, true}, {2, QStringLiteral("Delete"), {}, false}},
                                            QStringLiteral("liquid-glass-context-menu-surface"), 232, page));
    // The label is the index plus one, so index 0 reads "Choice 1" and index 5 reads "Choice 6".
    layout->addWidget(new AppChoiceGrid(6, [](int i) { return new QPushButton(QStringLiteral("Choice %1").arg(i + 1)); },
                                        112, 40));
    AppMarkdownBodyParams md;
    // The bold text ends in a full-width comma and is followed directly by a letter. Plain
    // CommonMark does not accept the closing asterisks there, so the picture shows how the body
    // treats this common case in Chinese text.
    md.content = QStringLiteral("## Markdown\n\n**重点，**后文 and `code`\n\n> A quote\n\n[link](https://example.com)");
    auto* body = new AppMarkdownBody(md, page);
    body->setMinimumHeight(180);
    layout->addWidget(body);
    return page;
}

TEST(GalleryTest, RendersSharedViewsInEveryPreset) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../gallery");
    // mkpath also succeeds when the folder exists, so a repeated run writes over the earlier
    // pictures.
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<QImage> shots;
    for (const AppThemePresetInfo& info : appThemePresets()) {
        QWidget window;
        AppTheme::apply(&window, AppThemeFactory::build(info.preset));
        auto* layout = new QVBoxLayout(&window);
        // Without margins the backdrop reaches the window's edge, which the corner pixel check
        // below relies on.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(galleryPage()));
        window.resize(720, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Exposure only says that the window is on screen; the short wait lets pending layout and
        // paint events run before the grab.
        QTest::qWait(20);
        const QImage shot = window.grab().toImage();
        const QString path = folder + QStringLiteral("/") + QLatin1String(info.storageValue) + QStringLiteral(".png");
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        // The backdrop shows the preset's surface colour.
        EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2).rgb(),
                  AppTheme::of(&window)->scheme.surface.rgb());
        shots.push_back(shot);
    }
    // The indexes follow the order of appThemePresets(), so reordering that list changes which
    // looks are compared, and it must hold at least four entries. A failed assertion in the loop
    // leaves the test before this point.
    EXPECT_NE(shots[0], shots[2]);  // classic and glass light differ
    EXPECT_NE(shots[1], shots[3]);
}

}  // namespace
}  // namespace verdane
