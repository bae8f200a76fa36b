// Renders the offline queue page and its banner to <build>/gallery/offline-queue-*.png
// for a reviewer, in the classic light and the liquid-glass dark presets.
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/presentation/offline_queue_banner.h"
#include "features/offline_records/presentation/offline_queue_card.h"
#include "features/offline_records/presentation/offline_queue_page.h"
#include "features/offline_records/presentation/pending_commitment_editor.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "tests/support/gallery.h"
#include "tests/support/offline_queue_records.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QDateTime>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

constexpr qint64 kGalleryDay = 86400000;

class OfflineQueueGalleryTest : public SignedInAppTest {
protected:
    // Builds one view in a themed window, waits until `ready` accepts it and saves a picture. The
    // window is local, so the view goes with it and `build` has to make a new one per call. A
    // failed ASSERT leaves only this helper; the calling test goes on with its next picture.
    void render(const std::function<QWidget*(QWidget*)>& build, QSize size, AppThemePreset preset, const QString& name,
                const std::function<bool(QWidget*)>& ready) {
        QWidget window;
        window.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        // Theme and app scope are set on the window before `build` runs, so the view is
        // constructed below a window that already has both.
        AppTheme::apply(&window, AppThemeFactory::build(preset));
        publishApp(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* backdrop = new QWidget;
        auto* inner = new QVBoxLayout(backdrop);
        inner->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(backdrop));
        window.resize(size);
        window.show();
        QWidget* view = build(backdrop);
        // A page fills the window; the banner keeps its own height at the top.
        const bool isPage = qobject_cast<OfflineQueuePage*>(view) != nullptr;
        inner->setContentsMargins(0, 0, 0, 0);
        // With stretch 1 the page takes the full height. Other views get 0, and the stretch added
        // below them takes up the spare room; this applies to the editor dialog as well as to the
        // banner.
        inner->addWidget(view, isPage ? 1 : 0);
        if (!isPage) {
            inner->setContentsMargins(16, 16, 16, 16);
            inner->addStretch(1);
        }
        // The picture is taken last: the window has to be exposed, the content has to be there and
        // the views have to be settled, or the image could show a half-built state.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(spinUntil([&] { return ready(view); }));
        EXPECT_TRUE(viewsSettled());
        EXPECT_TRUE(window.grab().toImage().save(galleryFolder() + QStringLiteral("/offline-queue-") + name +
                                                 QStringLiteral(".png")));
    }
};

// The pictures depend on what the queue holds when they are taken, so the steps must keep their
// order: the empty page, a banner over two ordinary records, banner and page with four records of
// which some need attention, and finally the editor.
TEST_F(OfflineQueueGalleryTest, RendersThePageAndTheBanner) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    signIn("u1");
    OfflineQueueStore& queue = *container().read(offlineQueueStoreProvider);
    // Real time is used because banner and page get no clock of their own here; the ages below are
    // counted back from it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto banner = [&](QWidget* parent) { return new OfflineQueueBanner(container(), {}, parent); };
    const auto page = [&](QWidget* parent) { return new OfflineQueuePage(container(), {}, parent); };
    const auto shown = [](QWidget* view) { return view->isVisible(); };
    // Returns a check for at least `count` cards. The count is captured by value because the check
    // runs after this call has ended.
    const auto cards = [](int count) {
        return [count](QWidget* view) { return view->findChildren<OfflineQueueCard*>().size() >= count; };
    };
    for (const auto& [preset, suffix] : {std::pair{AppThemePreset::classicLight, "classic"},
                                         std::pair{AppThemePreset::liquidGlassDark, "glass-dark"}}) {
        render(page, {760, 520}, preset, QStringLiteral("empty-") + suffix,
               [](QWidget* view) { return view->findChild<QWidget*>("offline-queue-empty")->isVisible(); });
    }
    // One goal is two days old and the action six days and one hour, so the two records differ in
    // how much of their upload period is left.
    queueOfflineGoal(queue, "g-1", now - 2 * kGalleryDay, "每天阅读三十分钟");
    queueOfflineAction(queue, "a-1", now - 6 * kGalleryDay - 3600000, "帮邻居搬了东西");
    for (const auto& [preset, suffix] : {std::pair{AppThemePreset::classicLight, "classic"},
                                         std::pair{AppThemePreset::liquidGlassDark, "glass-dark"}}) {
        render(banner, {760, 120}, preset, QStringLiteral("banner-") + suffix, shown);
    }
    // c-1 is put through freeze and then a blocked failure, so it stands for a record that was
    // sent and refused.
    queueOfflineCommitment(queue, "c-1", now - kGalleryDay, "明天给妈妈打电话");
    await(queue.freeze({"c-1"}));
    await(queue.fail({"c-1"}, "COMMITMENT_INVALID", std::nullopt, "承诺内容不合法", {.blocked = true}));
    // This is the fourth record after g-1, a-1 and c-1, which is why the page pictures wait for
    // four cards.
    queueOfflineGoal(queue, "g-old", now - 8 * kGalleryDay, "学会游泳");
    for (const auto& [preset, suffix] : {std::pair{AppThemePreset::classicLight, "classic"},
                                         std::pair{AppThemePreset::liquidGlassDark, "glass-dark"}}) {
        render(banner, {760, 120}, preset, QStringLiteral("banner-attention-") + suffix, shown);
        render(page, {760, 1100}, preset, QStringLiteral("page-") + suffix, cards(4));
        render(page, {1280, 900}, preset, QStringLiteral("page-wide-") + suffix, cards(4));
    }
    // c-2 is tied to a-2, so the editor is shown for a commitment that has an action to be
    // detached from.
    queueOfflineAction(queue, "a-2", now - kGalleryDay, "整理了书架");
    queueOfflineCommitment(queue, "c-2", now - kGalleryDay, "每天整理十分钟", "a-2");
    const OfflineOperation commitment = *await(queue.get("c-2"));
    const auto editor = [&](QWidget* parent) {
        auto* form = new PendingCommitmentEditor(commitment, parent);
        // The dialog is built directly, without opening a route, and takes its buttons from the
        // form, so the picture shows them in the dialog's action row.
        return new AppAdaptiveAlertDialog({.title = QStringLiteral("修改本地承诺"),
                                           .content = form,
                                           .actions = {form->cancelButton(), form->saveButton()},
                                           .maxWidth = 560},
                                          parent);
    };
    for (const auto& [preset, suffix] : {std::pair{AppThemePreset::classicLight, "classic"},
                                         std::pair{AppThemePreset::liquidGlassDark, "glass-dark"}}) {
        render(editor, {640, 420}, preset, QStringLiteral("commitment-editor-") + suffix, shown);
    }
}

}  // namespace
}  // namespace verdane::test
