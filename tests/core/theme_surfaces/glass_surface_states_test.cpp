#include "core/theme/app_media_data.h"
#include "core/theme/app_theme_surface.h"
#include "tests/core/theme_surfaces/surface_fixture.h"

#include <QLabel>

namespace verdane {
namespace {

using test::ThemedWindow;

const QString frostKey = QStringLiteral("liquid-glass-frost");

int frostLayers(const QObject* root) { return int(root->findChildren<QObject*>(frostKey).size()); }

AppGlassSurface* shownSurface(QWidget* parent) {
    auto* surface = new AppGlassSurface(parent);
    surface->setChild(new QLabel(QStringLiteral("Glass")));
    surface->setGeometry(20, 20, 200, 120);
    surface->show();
    return surface;
}

TEST(AppGlassFrostKeyTest, OnlyAFrostedSurfaceCarriesTheFrostLayer) {
    struct Case {
        const char* name;
        AppThemePreset preset;
        bool highContrast;
        int layers;
    };
    const Case cases[] = {
        {"liquid light", AppThemePreset::liquidGlassLight, false, 1},
        {"liquid dark", AppThemePreset::liquidGlassDark, false, 1},
        {"liquid, high contrast", AppThemePreset::liquidGlassLight, true, 0},
        {"classic light", AppThemePreset::classicLight, false, 0},
        {"classic dark", AppThemePreset::classicDark, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThemedWindow window(c.preset, {400, 300});
        if (c.highContrast) {
            AppMediaData media;
            media.highContrast = true;
            AppMediaData::publish(&window.widget, media);
        }
        AppGlassSurface* surface = shownSurface(&window.widget);
        QApplication::processEvents();
        EXPECT_EQ(frostLayers(surface), c.layers);
    }
}

TEST(AppGlassFrostKeyTest, NestedSurfaceHasNoFrostAndTheLayerFollowsLiveChanges) {
    ThemedWindow window(AppThemePreset::liquidGlassDark, {400, 300});
    auto* outer = new AppGlassSurface(&window.widget);
    auto* inner = new AppGlassSurface;
    inner->setChild(new QLabel(QStringLiteral("Inner")));
    outer->setPadding({16, 16, 16, 16});
    outer->setChild(inner);
    outer->setGeometry(20, 20, 300, 200);
    outer->show();
    QApplication::processEvents();
    EXPECT_EQ(frostLayers(inner), 0);
    EXPECT_EQ(frostLayers(outer), 1);
    EXPECT_EQ(outer->findChild<QObject*>(frostKey)->parent(), outer);

    // High contrast takes the frost away and gives it back when it ends.
    AppMediaData media;
    media.highContrast = true;
    AppMediaData::publish(&window.widget, media);
    EXPECT_EQ(frostLayers(outer), 0);
    AppMediaData::publish(&window.widget, AppMediaData{});
    EXPECT_EQ(frostLayers(outer), 1);

    // A switch to a classic preset drops it.
    AppTheme::apply(&window.widget, AppThemeFactory::build(AppThemePreset::classicDark));
    EXPECT_EQ(frostLayers(&window.widget), 0);
    AppTheme::apply(&window.widget, AppThemeFactory::build(AppThemePreset::liquidGlassLight));
    EXPECT_EQ(frostLayers(&window.widget), 1);
}

}  // namespace
}  // namespace verdane
