// Renders the commitment cards and the create-commitment form to
// <build>/gallery/verdane-*.png for a reviewer, in the classic and the glass
// presets, light and dark.
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "features/verdane/presentation/widgets/create_commitment_dialog.h"
#include "features/verdane/presentation/widgets/verdane_commitment_card.h"
#include "tests/support/async.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using domain::CommitmentEntity;

const QDateTime widgetsGalleryNow(QDate(2026, 3, 10), QTime(12, 0));

CommitmentEntity widgetsGalleryCommitment(const char* id, const char* content, CommitmentStatus status,
                                          std::optional<qint64> deadlineMinutes, bool attached) {
    CommitmentEntity commitment;
    commitment.id = QString::fromLatin1(id);
    commitment.userId = QStringLiteral("u1");
    commitment.content = QString::fromUtf8(content);
    commitment.timestamp = widgetsGalleryNow.addSecs(-2 * 3600);
    if (deadlineMinutes) {
        commitment.deadline = widgetsGalleryNow.addSecs(*deadlineMinutes * 60);
    }
    if (attached) {
        commitment.actionId = QStringLiteral("a1");
    }
    commitment.status = status;
    return commitment;
}

struct WidgetsGalleryPreset {
    AppThemePreset preset;
    const char* suffix;
};
const WidgetsGalleryPreset widgetsGalleryPresets[] = {{AppThemePreset::classicLight, "classic-light"},
                                                      {AppThemePreset::classicDark, "classic-dark"},
                                                      {AppThemePreset::liquidGlassLight, "glass-light"},
                                                      {AppThemePreset::liquidGlassDark, "glass-dark"}};

TEST(VerdaneWidgetsGallery, RendersTheCommitmentCards) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    for (const auto& [preset, suffix] : widgetsGalleryPresets) {
        QWidget window;
        window.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        AppTheme::apply(&window, AppThemeFactory::build(preset));
        auto* column = new QVBoxLayout;
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        const auto clock = [] { return widgetsGalleryNow; };
        const CommitmentEntity cards[] = {
            widgetsGalleryCommitment("p", "每天早上七点前起床，坚持一个月不间断", CommitmentStatus::pending, 125,
                                     false),
            widgetsGalleryCommitment("t", "向同事道歉", CommitmentStatus::pending, 14, true),
            widgetsGalleryCommitment("o", "整理书桌", CommitmentStatus::pending, -90, false),
            widgetsGalleryCommitment("f", "读完一本书", CommitmentStatus::fulfilled, 60, false),
            widgetsGalleryCommitment("n", "不设期限的承诺", CommitmentStatus::pending, std::nullopt, true),
        };
        for (const CommitmentEntity& commitment : cards) {
            column->addWidget(new VerdaneCommitmentCard(
                {.commitment = commitment, .onComplete = [] {}, .maxLines = 2, .clock = clock}));
        }
        column->addStretch(1);
        auto* content = new QWidget;
        content->setLayout(column);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(content));
        window.resize(420, 760);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(viewsSettled());
        const QImage shot = window.grab().toImage();
        EXPECT_TRUE(shot.save(galleryFolder() + QStringLiteral("/verdane-commitment-cards-") + QLatin1String(suffix) +
                              QStringLiteral(".png")));
    }
}

TEST(VerdaneWidgetsGallery, RendersTheCreateCommitmentForm) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    for (const auto& [preset, suffix] : {widgetsGalleryPresets[0], widgetsGalleryPresets[3]}) {
        QWidget window;
        window.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        AppTheme::apply(&window, AppThemeFactory::build(preset));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(new QWidget));
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        bool closed = false;
        showAppAnchoredDialog(&window, [context = &window] {
            return new CreateCommitmentDialog(
                {.onSubmit = [](domain::CreateCommitmentRequest) -> QCoro::Task<bool> { co_return false; },
                 .context = context});
        }).then([&](std::optional<QVariant>) { closed = true; });
        ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
        auto* dialog = shownRoute()->findChild<CreateCommitmentDialog*>();
        ASSERT_TRUE(spinUntil([&] { return dialog->contentField() != nullptr; }));
        dialog->contentField()->insertPlainText(QStringLiteral("今晚十一点前睡觉"));
        dialog->setDuration(2, 30);
        EXPECT_TRUE(viewsSettled());
        const QImage shot = shownRoute()->grab().toImage();
        EXPECT_TRUE(shot.save(galleryFolder() + QStringLiteral("/verdane-create-commitment-") + QLatin1String(suffix) +
                              QStringLiteral(".png")));
        dismissAppDialog(dialog);
        ASSERT_TRUE(spinUntil([&] { return closed; }));
    }
}

}  // namespace
}  // namespace verdane::test
