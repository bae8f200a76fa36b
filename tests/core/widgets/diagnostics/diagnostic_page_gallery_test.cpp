// Renders the diagnostics page after a failed and after a passed check, and
// the error-details dialog with its support action, to <build>/gallery.
#include "core/widgets/diagnostics/error_details_dialog.h"
#include "core/widgets/diagnostics/error_details_snapshot.h"
#include "core/theme/app_theme_surface.h"
#include "tests/core/widgets/diagnostics/diagnostic_page_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Turns whatever `root` holds into a picture, so a test builds and shows its window there before
// it shoots.
class DiagnosticPageGalleryTest : public DiagnosticPageFixture {
protected:
    // Saves `root` as <name>.png in the gallery folder, so each name must be unique or a later
    // shot replaces an earlier one. A failed ASSERT leaves only this method; the calling test goes
    // on.
    void shoot(const QString& name) {
        const QString folder = galleryFolder();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(viewsSettled());
        const QImage shot = root->grab().toImage();
        ASSERT_TRUE(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(DiagnosticPageGalleryTest, RendersThePageAfterAFailedAndAPassedCheck) {
    struct Shot {
        const char* name;
        bool closed;
        AppThemePreset preset;
        QLocale locale;
        int width;
    };
    for (const Shot& s : {Shot{"diagnostics-failed-check", true, AppThemePreset::classicLight,
                               QLocale(QLocale::Chinese, QLocale::China), 820},
                          Shot{"diagnostics-passed-check", false, AppThemePreset::classicLight,
                               QLocale(QLocale::Chinese, QLocale::China), 820},
                          Shot{"diagnostics-failed-check-en-narrow", true, AppThemePreset::liquidGlassDark,
                               QLocale(QLocale::English), 460}}) {
        SCOPED_TRACE(s.name);
        service().reset();
        DiagnosticPage* page =
            showPage(s.closed ? std::optional(closedPort()) : std::nullopt, s.width, 1300, s.preset, s.locale);
        click("diagnostic-run");
        waitForCheck(page);
        // Opens the technical records so that they are in the picture too.
        click("diagnostic-technical");
        EXPECT_EQ(page->checkState(), s.closed ? QStringLiteral("attention") : QStringLiteral("passed"));
        shoot(QString::fromLatin1(s.name));
    }
}

TEST_F(DiagnosticPageGalleryTest, RendersTheErrorDetailsDialogWithItsSupportAction) {
    NetworkDiagnostic event{.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                            .at = QDateTime::currentDateTime(),
                            .code = QStringLiteral("NET_CONNECT_TIMEOUT"),
                            .method = QStringLiteral("GET"),
                            .route = QStringLiteral("/api/goals/*"),
                            .cause = QStringLiteral("timeout")};
    // Stored first, since the snapshot below is taken from the event together with the store.
    store->add(event);
    root = std::make_unique<QWidget>();
    root->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    AppTheme::apply(root.get(), AppThemeFactory::build(AppThemePreset::classicLight));
    // Carries the signed-in user from SetUp, without whom the support action would be hidden.
    setAppProviderContainer(root.get(), container.get());
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* dialog = new ErrorDetailsDialog(ErrorDetailsSnapshot::fromEvent(event, *store), root.get());
    // Adding the dialog to the column moves it from `root` to `page`, so it is laid out inside the
    // window and the grab of `root` includes it.
    column->addWidget(dialog);
    auto* layout = new QVBoxLayout(root.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppThemeBackdrop(page));
    root->resize(680, 900);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("error-details-technical")), Qt::LeftButton);
    // isVisible also needs every ancestor to be shown, so this holds only once the window is up.
    // It keeps a picture without the support button from passing unnoticed.
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("diagnostic-report-support"))->isVisible());
    shoot(QStringLiteral("diagnostics-error-details-dialog"));
}

}  // namespace
}  // namespace verdane::test
