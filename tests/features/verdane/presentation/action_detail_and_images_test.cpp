// The detail dialog's sections and texts, and the stored-image views: the
// cached thumbnail's lookups, the viewer's texts and the zoom limits.
#include "core/network/media/media_providers.h"
#include "core/network/upload/file_api_service.h"
#include "features/verdane/presentation/widgets/action_commitment_section.h"
#include "features/verdane/presentation/widgets/action_detail_dialog.h"
#include "features/verdane/presentation/widgets/cached_network_image_widget.h"
#include "features/verdane/presentation/widgets/zoomable_image_view.h"
#include "tests/features/verdane/presentation/action_views_fixture.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class ActionDetailAndImagesTest : public ActionViewsTest {
protected:
    // Carries goal g1 whatever its type, so when a dialog shows no goals, the reason lies in the
    // dialog or in the goals not being loaded, not in the action.
    domain::ActionEntity detailAction(domain::ActionType type) {
        domain::ActionEntity a;
        a.id = QStringLiteral("d1");
        a.userId = QStringLiteral("u1");
        a.title = QStringLiteral("Called my grandmother");
        a.type = type;
        a.timestamp = actionViewsNow;
        a.goalIds = {QStringLiteral("g1")};
        return a;
    }
    // A missing label and an empty one both give an empty string. A test that has to tell them
    // apart must look for the label itself.
    QString labelText(QWidget* root, const QString& name) {
        auto* label = root->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
};

TEST_F(ActionDetailAndImagesTest, TheDetailDialogShowsOnlyTheSectionsTheActionHas) {
    auto shown = window(QLocale(QLocale::English));
    // One row per action type. `commitments` also decides whether the action gets a rank, so the
    // commitment section and the rank label are expected together or not at all.
    struct Case {
        domain::ActionType type;
        QStringList imageNames;
        const char* count;  // the "Images" row, or none
        bool commitments;
    };
    const Case cases[] = {
        {domain::ActionType::neutral, {}, nullptr, false},
        {domain::ActionType::positive, {QStringLiteral("x1")}, "1 image", false},
        {domain::ActionType::negative,
         {QStringLiteral("x1"), QStringLiteral("x2"), QStringLiteral("x3")},
         "3 images",
         true},
    };
    for (const Case& c : cases) {
        domain::ActionEntity action = detailAction(c.type);
        action.imageNames = c.imageNames;
        // Rank 4 is the one the dialog is expected to show as the letter C.
        action.actionRank = c.commitments ? std::optional<qint64>(4) : std::nullopt;
        if (c.commitments) {
            domain::CommitmentEntity own;
            own.id = QStringLiteral("k1");
            own.actionId = action.id;
            own.content = QStringLiteral("Call again on Sunday");
            // Taken from the real clock and not from actionViewsNow: the commitment began a minute
            // ago and has an hour left whenever the test runs.
            own.timestamp = QDateTime::currentDateTime().addSecs(-60);
            own.deadline = QDateTime::currentDateTime().addSecs(3600);
            action.commitments = {own};
        }
        auto* dialog = new ActionDetailDialog(container(), action, shown.get());
        dialog->show();
        // Goals that are not loaded are not shown, for any type; a neutral action shows none at all.
        EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("action-detail-goals")));
        EXPECT_EQ(labelText(dialog, QStringLiteral("action-detail-image-count")),
                  c.count ? QString::fromUtf8(c.count) : QString());
        EXPECT_EQ(dialog->commitmentSection() != nullptr, c.commitments);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("action-detail-rank")) != nullptr, c.commitments);
        if (c.commitments) {
            EXPECT_EQ(labelText(dialog, QStringLiteral("action-detail-rank")), QStringLiteral("C"));
        }
        delete dialog;
    }

    // The dialog takes its language from its parent's locale, so a bare widget set to Chinese is
    // enough to get the Chinese count.
    QWidget chinese;
    chinese.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    domain::ActionEntity three = detailAction(domain::ActionType::positive);
    three.imageNames = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    auto* zh = new ActionDetailDialog(container(), three, &chinese);
    EXPECT_EQ(labelText(zh, QStringLiteral("action-detail-image-count")), QStringLiteral("3 张"));
    delete zh;
}

TEST_F(ActionDetailAndImagesTest, RelatedGoalsShowForAPositiveActionOnceTheGoalsAreLoaded) {
    // The goal carries the same id, g1, as the one in detailAction; without that match no goal row
    // would appear.
    const qint64 created = actionViewsNow.toMSecsSinceEpoch();
    service().setState(QStringLiteral("goals"), Json{{"u1", Json{{"g1", Json{{"goalId", "g1"},
                                                                             {"title", "Call family weekly"},
                                                                             {"description", "Sundays"},
                                                                             {"status", "IN_PROGRESS"},
                                                                             {"seedIds", Json::array({1})},
                                                                             {"createdAt", created},
                                                                             {"lastUpdated", created}}}}}});
    openContainer();
    auto shown = window(QLocale(QLocale::English));
    // The goal list loads after the dialog opened; the dialog follows it.
    auto* positive = new ActionDetailDialog(container(), detailAction(domain::ActionType::positive), shown.get());
    // Waits because the goals arrive asynchronously. It also prepares the neutral check: before
    // the goals are loaded, that section would be missing for a positive action as well, and its
    // absence would prove nothing.
    EXPECT_TRUE(spinUntil([&] { return positive->findChild<QWidget*>(QStringLiteral("action-detail-goal-g1")); }));
    // With the goals loaded, a neutral action with the same goal shows no goals section.
    auto* neutral = new ActionDetailDialog(container(), detailAction(domain::ActionType::neutral), shown.get());
    EXPECT_FALSE(neutral->findChild<QWidget*>(QStringLiteral("action-detail-goals")));
    delete positive;
    delete neutral;
}

TEST_F(ActionDetailAndImagesTest, CancellingTheDeleteConfirmationKeepsTheDialogAndTheAction) {
    // The action exists on the service, so a delete that went through despite the cancel would be
    // noticed there.
    service().setState(QStringLiteral("actions"), Json{{"u1", Json{{"d1", wireAction(QStringLiteral("d1"), 5)}}}});
    ThemedWindow page(AppThemePreset::classicLight, {900, 800});
    publishApp(&page.widget);
    bool closed = false;
    // The callback writes to a local variable, so the test must not return before the dialog has
    // closed; the last wait takes care of that.
    showActionDetailDialog(&page.widget, container(), detailAction(domain::ActionType::positive)).then([&] {
        closed = true;
    });
    ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
    auto* dialog = shownRoute()->findChild<ActionDetailDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->deleteButton()->click();
    // The confirmation becomes the shown route, so the wait looks for it there and not inside the
    // detail dialog.
    ASSERT_TRUE(spinUntil(
        [&] { return shownRoute() && shownRoute()->findChild<QWidget*>(QStringLiteral("action-confirm-dialog")); }));
    shownRoute()->findChild<QPushButton*>(QStringLiteral("action-confirm-cancel"))->click();
    // Compares pointers: the same dialog has to come back, not a newly built one.
    ASSERT_TRUE(spinUntil([&] { return shownRoute() && shownRoute()->findChild<ActionDetailDialog*>() == dialog; }));
    EXPECT_TRUE(viewsSettled());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(service().state("actions")["u1"].contains("d1"));
    // Closes the dialog the regular way, which also shows that `closed` does turn true and the
    // earlier check was not empty.
    dialog->okButton()->click();
    ASSERT_TRUE(spinUntil([&] { return closed; }));
}

TEST_F(ActionDetailAndImagesTest, TheThumbnailLooksUpOncePerNameAndFallsBackToItsErrorView) {
    auto shown = window();
    const auto files = container().read(fileApiServiceProvider);
    // Uploaded first, because the thumbnail looks pictures up by the object name the service hands
    // out.
    const QString stored = await(files->uploadActionImage(picture("stored.png", {120, 90}))).objectName;
    const QString other = await(files->uploadActionImage(picture("other.png", {60, 60}))).objectName;

    auto* empty = new CachedNetworkImageWidget(container(), {.imageName = QString()}, shown.get());
    // No waiting here: an empty name leads to the error view at once, with no lookup to finish.
    EXPECT_EQ(empty->shown(), CachedNetworkImageWidget::Shown::error);

    auto* thumb = new CachedNetworkImageWidget(container(), {.imageName = stored}, shown.get());
    // Waits for the placeholder to go and not for the image to come, so a failed lookup ends the
    // wait and the next line reports what is shown instead.
    ASSERT_TRUE(spinUntil([&] { return thumb->shown() != CachedNetworkImageWidget::Shown::placeholder; }));
    EXPECT_EQ(thumb->shown(), CachedNetworkImageWidget::Shown::image);
    thumb->setImageName(stored);  // the same name: no new lookup
    EXPECT_EQ(thumb->lookups(), 1);
    thumb->setImageName(other);
    // Already 2 before the event loop runs again: a different name starts its lookup within
    // setImageName.
    EXPECT_EQ(thumb->lookups(), 2);
    ASSERT_TRUE(spinUntil([&] { return thumb->shown() == CachedNetworkImageWidget::Shown::image; }));

    auto* missing =
        new CachedNetworkImageWidget(container(), {.imageName = QStringLiteral("actions/none.png")}, shown.get());
    ASSERT_TRUE(spinUntil([&] { return missing->shown() != CachedNetworkImageWidget::Shown::placeholder; }));
    EXPECT_EQ(missing->shown(), CachedNetworkImageWidget::Shown::error);

    auto* unavailable = new FullScreenCachedImageViewer(container(), QString(), shown.get());
    EXPECT_EQ(unavailable->errorText(), QStringLiteral("图片不可用\n点击关闭"));
}

TEST(ZoomableImageViewTest, ZoomStaysWithinItsLimitsAndATapWithoutDragCloses) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::gray);
    int taps = 0;
    // The limits are 1.0, the fitted size, and 4.0. The callback counts taps, which are what would
    // close the viewer.
    ZoomableImageView view(image, 1.0, 4.0, [&] { ++taps; });
    view.resize(800, 600);
    view.show();
    // Halving from 1.0 would give 0.5 and is held at 1.0.
    view.zoomBy(0.5);
    EXPECT_EQ(view.scale(), 1.0);  // never below the fitted size
    // Presses on well past the point where the upper limit is reached, so the scale has to stop
    // there.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(&view, Qt::Key_Plus);
    }
    EXPECT_EQ(view.scale(), 4.0);
    // Back to 1.0, which the wheel calculation below starts from.
    QTest::keyClick(&view, Qt::Key_0);
    EXPECT_EQ(view.scale(), 1.0);
    // An angle delta of 240 is two wheel notches of 120 each. Every notch multiplies the scale by
    // 1.2, so 1.0 becomes 1.2 * 1.2 = 1.44; the product is not exact in floating point, hence the
    // tolerance.
    QWheelEvent wheel(QPointF(200, 150), view.mapToGlobal(QPointF(200, 150)), {}, QPoint(0, 240), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_NEAR(view.scale(), 1.44, 1e-9);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(taps, 1);
    // Moves 80 by 40 pixels between press and release, far more than a click, and while the image
    // is enlarged and has room to pan.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(&view, QPoint(480, 340));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(480, 340));
    EXPECT_EQ(taps, 1);  // a drag pans and does not close
}

}  // namespace
}  // namespace verdane::test
