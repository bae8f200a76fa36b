// Renders the inline error message and the error-details dialog in all four
// presets to <build>/gallery/error-details-<preset>.png for a reviewer.
#include "core/error/app_exceptions.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/widgets/diagnostics/error_details_button.h"
#include "core/widgets/diagnostics/error_details_dialog.h"
#include "tests/core/widgets/diagnostics/error_details_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace verdane {
namespace {

class ErrorDetailsGalleryTest : public test::ErrorDetailsFixture {};

TEST_F(ErrorDetailsGalleryTest, RendersTheMessageAndTheDialogInEveryPreset) {
    // An empty folder name would send the images to the file system root, so the test stops here.
    const QString folder = test::galleryFolder();
    ASSERT_FALSE(folder.isEmpty());
    const ErrorObject local =
        std::make_exception_ptr(DataFormatException(QStringLiteral("bad goal"), DataOperation::apiObject));
    // The reference names an event that was just stored, so the snapshot has full details. It is
    // taken once and shown in each window, which keeps the content of the images the same apart
    // from the preset.
    const auto snapshot = ErrorDetailsSnapshot::fromError(
        withReference(QStringLiteral("Request timed out"), QStringLiteral("NET_TIMEOUT"), storedFailure().id), {},
        store);
    ASSERT_TRUE(snapshot);
    std::vector<QImage> shots;
    for (const AppThemePresetInfo& info : appThemePresets()) {
        // Lives for one pass only: the window takes its page, message and dialog with it, and just
        // the grabbed image is kept.
        QWidget window;
        window.setLocale(QLocale(QLocale::English));
        AppTheme::apply(&window, AppThemeFactory::build(info.preset));
        publishOn(&window);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        auto* message = new DiagnosticErrorMessage(local, {}, Qt::AlignHCenter, true);
        column->addWidget(message);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(page));
        // Placed in the page's column instead of being opened on its own, so that one grab of the
        // window holds both the message and the dialog.
        auto* dialog = new ErrorDetailsDialog(*snapshot, &window);
        column->addWidget(dialog, 1);
        window.resize(640, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Opens the technical section first; the copy click that follows must leave it open, which
        // reportShown() checks below.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("error-details-technical")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("error-details-copy")), Qt::LeftButton);
        EXPECT_TRUE(test::viewsSettled());
        EXPECT_TRUE(message->button()->isVisible());
        EXPECT_TRUE(dialog->reportShown());
        const QImage shot = window.grab().toImage();
        const QString path =
            folder + QStringLiteral("/error-details-") + QLatin1String(info.storageValue) + QStringLiteral(".png");
        // Saving fails the test at once, and the path is printed because a missing or read-only
        // folder is the likely cause.
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        shots.push_back(shot);
    }
    // Guards the indexes used below. The two comparisons then show that the preset really changes
    // the picture: identical images would mean the theme was not applied.
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_NE(shots[0], shots[2]);
    EXPECT_NE(shots[1], shots[3]);
}

}  // namespace
}  // namespace verdane
