// Renders the action record views to <build>/gallery/action-*.png for a
// reviewer: the action card of each type with and without images and the
// unread dot, the add dialog and the detail dialog, light and dark; and
// checks the card's behaviour around its preview, dot, taps and texts.
#include "core/database/database_provider.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "features/agent_center/presentation/single_action_analysis_plugin.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/verdane/presentation/widgets/action_card.h"
#include "features/verdane/presentation/widgets/action_detail_dialog.h"
#include "features/verdane/presentation/widgets/action_form_body.h"
#include "features/verdane/presentation/widgets/add_action_dialog.h"
#include "tests/features/verdane/presentation/action_views_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <QScrollArea>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class ActionViewsGalleryTest : public ActionViewsTest {
protected:
    void SetUp() override {
        extraOverrides_.push_back(enabledPluginsProvider.overrideWithValue(
            std::make_shared<AppPluginList>(AppPluginList{std::make_shared<SingleActionAnalysisPlugin>()})));
        ActionViewsTest::SetUp();
        // A focused field's caret stays shown: a blinking one is shown or not
        // by the time a picture is taken.
        flashTime_ = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }
    void TearDown() override {
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
        ActionViewsTest::TearDown();
    }
    int flashTime_ = 0;
    domain::ActionEntity action(const char* id, domain::ActionType type, const char* title) {
        domain::ActionEntity a;
        a.id = QString::fromLatin1(id);
        a.userId = QStringLiteral("u1");
        a.title = QString::fromUtf8(title);
        a.type = type;
        a.timestamp = actionViewsNow;
        a.seedIds = {2, 5};
        return a;
    }
    domain::CommitmentEntity commitment(domain::CommitmentStatus status) {
        domain::CommitmentEntity c;
        c.id = QStringLiteral("k-") + QString::number(int(status));
        c.actionId = QStringLiteral("a");
        c.content = QStringLiteral("下次先深呼吸三次再开口");
        c.timestamp = actionViewsNow.addSecs(-3600);
        c.deadline = actionViewsNow.addSecs(5 * 3600);
        c.timeFrame = 360;
        c.status = status;
        return c;
    }
    // A shown, themed page window in Simplified Chinese, as the app's.
    std::unique_ptr<QWidget> page(AppThemePreset preset, QSize size) {
        auto window = std::make_unique<QWidget>();
        window->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        AppTheme::apply(window.get(), AppThemeFactory::build(preset));
        publishApp(window.get());
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // Shows the dialog the builder makes over a page, as the app does, and saves the window with it.
    void renderDialog(AppThemePreset preset, QSize size, const QString& name, std::function<QWidget*(QWidget*)> build) {
        auto window = page(preset, size);
        QWidget* context = window.get();
        bool closed = false;
        showAppAnchoredDialog(context, [context, build] { return build(context); }).then([&](auto) { closed = true; });
        ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
        EXPECT_TRUE(viewsSettled());
        AppDialogRoute* route = shownRoute();
        ASSERT_NE(route, nullptr);
        EXPECT_TRUE(
            route->grab().toImage().save(galleryFolder() + QStringLiteral("/action-") + name + QStringLiteral(".png")));
        route->reject();
        spinUntil([&] { return closed; }, 2000);
    }
    QImage render(QWidget* view, QSize size, AppThemePreset preset, const QString& name) {
        QWidget window;
        window.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        AppTheme::apply(&window, AppThemeFactory::build(preset));
        publishApp(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(view));
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(viewsSettled());
        const QImage shot = window.grab().toImage();
        EXPECT_TRUE(shot.save(galleryFolder() + QStringLiteral("/action-") + name + QStringLiteral(".png")));
        return shot;
    }
};

TEST_F(ActionViewsGalleryTest, RendersTheCardsAndTheDialogs) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    const QStringList photos{picture("p1.png", {300, 200}, QColor(0x42, 0xA5, 0xF5)),
                             picture("p2.png", {200, 300}, QColor(0xFF, 0x70, 0x43)),
                             picture("p3.png", {240, 240}, QColor(0x66, 0xBB, 0x6A)),
                             picture("p4.png", {240, 240}, QColor(0xAB, 0x47, 0xBC))};
    for (const auto& [preset, suffix] :
         {std::pair{AppThemePreset::classicLight, "light"}, std::pair{AppThemePreset::classicDark, "dark"},
          std::pair{AppThemePreset::liquidGlassLight, "glass"}}) {
        const QString tail = QLatin1Char('-') + QLatin1String(suffix);
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setSpacing(10);
        domain::ActionEntity positive = action("a1", domain::ActionType::positive, "帮同事搬了家，顺便整理了旧书");
        positive.actionRank = 1;
        positive.localImagePaths = photos.mid(0, 2);
        column->addWidget(new ActionCard(container(), positive,
                                         {.prefetchedImageFiles = QStringList{}, .prefetchedHasUnreadAnalysis = true}));
        domain::ActionEntity negative = action("a2", domain::ActionType::negative, "开会时打断了别人说话");
        negative.actionRank = 3;
        negative.commitments = {commitment(domain::CommitmentStatus::pending)};
        column->addWidget(new ActionCard(container(), negative, {.prefetchedHasUnreadAnalysis = false}));
        domain::ActionEntity redeemed = action("a3", domain::ActionType::negative, "没有按时回复消息");
        redeemed.commitments = {commitment(domain::CommitmentStatus::fulfilled)};
        redeemed.localImagePaths = photos.mid(2, 1);
        column->addWidget(new ActionCard(container(), redeemed, {.prefetchedHasUnreadAnalysis = false}));
        domain::ActionEntity neutral = action("a4", domain::ActionType::neutral, "记录了今天的练习");
        neutral.actionRank = 4;
        column->addWidget(new ActionCard(container(), neutral, {.prefetchedHasUnreadAnalysis = false}));
        column->addStretch();
        render(list, {460, 620}, preset, QStringLiteral("cards") + tail);

        // The expanded landscape layout: the description and a row of frames with the "+1" overlay.
        domain::ActionEntity wide = action("a5", domain::ActionType::positive, "在地铁上给老人让座");
        wide.description = QStringLiteral("他一开始说不用，后来笑着坐下了，还聊起了他的孙子。");
        wide.localImagePaths = photos;
        auto* wideCard = new ActionCard(container(), wide, {.prefetchedHasUnreadAnalysis = true});
        auto* wideBox = new QWidget;
        auto* wideColumn = new QVBoxLayout(wideBox);
        wideColumn->addWidget(wideCard);
        wideColumn->addStretch();
        render(wideBox, {1000, 300}, preset, QStringLiteral("card-wide") + tail);

        renderDialog(preset, {900, 960}, QStringLiteral("add-dialog") + tail, [this](QWidget* context) {
            auto* add = new AddActionDialog(container(), {},
                                            std::make_shared<std::optional<domain::CreateActionRequest>>(), context);
            add->body()->contentEdit()->setPlainText(QStringLiteral("我刚刚帮邻居把快递搬上了楼"));
            add->body()->setSeedIds({1, 3});
            add->body()->setRank(2);
            return add;
        });

        domain::ActionEntity detailed = action("a6", domain::ActionType::negative, "和家人说话时不耐烦");
        detailed.description = QStringLiteral("晚饭时因为小事提高了声音。");
        detailed.actionRank = 2;
        detailed.seedPartner = QStringLiteral("妈妈");
        detailed.localImagePaths = photos.mid(0, 1);
        domain::CommitmentEntity promise = commitment(domain::CommitmentStatus::pending);
        promise.actionId = detailed.id;
        promise.timestamp = QDateTime::currentDateTime().addSecs(-3600);
        promise.deadline = QDateTime::currentDateTime().addSecs(5 * 3600 + 30);
        detailed.commitments = {promise};
        renderDialog(preset, {1000, 960}, QStringLiteral("detail-dialog") + tail, [this, detailed](QWidget* context) {
            return new ActionDetailDialog(container(), detailed, context);
        });
    }
}

TEST_F(ActionViewsGalleryTest, TheCardTurnsItsImagesOnlyWhileTheyCanChange) {
    QWidget window;
    window.setLocale(QLocale(QLocale::English));
    publishApp(&window);
    window.resize(480, 400);
    auto* layout = new QVBoxLayout(&window);
    domain::ActionEntity a = action("c1", domain::ActionType::positive, "Carousel");
    a.localImagePaths = {picture("c1.png"), picture("c2.png"), picture("c3.png")};
    auto* card = new ActionCard(container(), a, {.prefetchedHasUnreadAnalysis = true});
    layout->addWidget(card);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(spinUntil([&] { return card->cachedImageFiles().size() == 3; }));
    EXPECT_TRUE(card->carouselRunning());
    EXPECT_TRUE(card->unreadDotShown());
    for (int expected : {1, 2, 0}) {
        card->advanceCarousel();
        EXPECT_EQ(card->currentImageIndex(), expected);
    }
    card->advanceCarousel();
    card->setImagePreviewEnabled(false);
    EXPECT_FALSE(card->carouselRunning());
    EXPECT_EQ(card->currentImageIndex(), 0);
    card->setImagePreviewEnabled(true);
    EXPECT_TRUE(card->carouselRunning());
    card->hide();  // a covered card stops turning
    EXPECT_FALSE(card->carouselRunning());
    card->show();
    EXPECT_TRUE(card->carouselRunning());

    // An action without images starts neither a load nor a timer; a local image alone opens no viewer.
    domain::ActionEntity plain = action("c2", domain::ActionType::neutral, "Plain");
    auto* other = new ActionCard(container(), plain, {.prefetchedHasUnreadAnalysis = false});
    layout->addWidget(other);
    EXPECT_TRUE(viewsSettled());
    EXPECT_TRUE(other->cachedImageFiles().isEmpty());
    EXPECT_FALSE(other->carouselRunning());
    EXPECT_FALSE(other->unreadDotShown());
    await(card->showFullScreenImage(0));  // no image name: nothing opens, the call returns
}

TEST_F(ActionViewsGalleryTest, TheUnreadDotFollowsTheStoredAnalysisThroughTheController) {
    const auto database = container().read(databaseProvider);
    await(database->insert(database->actionLlmAnalysesMapTable(),
                           ActionLlmAnalysesMapTableCompanion::insert(QStringLiteral("user_u1::single_read"), 1)));
    await(database->insert(database->actionLlmAnalysesMapTable(),
                           ActionLlmAnalysesMapTableCompanion::insert(QStringLiteral("user_u1::single_unread"), 2)));
    await(container().read(storageServiceProvider)->set(QStringLiteral("ai_analysis_unread_user_u1::unread"), true));
    // An unread flag without a stored analysis shows no dot.
    await(container().read(storageServiceProvider)->set(QStringLiteral("ai_analysis_unread_user_u1::none"), true));
    for (const auto& [id, shown] : {std::pair{"read", false}, std::pair{"unread", true}, std::pair{"none", false}}) {
        SCOPED_TRACE(id);
        ActionCard card(container(), action(id, domain::ActionType::positive, "Analysed"));
        bool settled = false;
        QObject::connect(&card, &ActionCard::unreadSettled, [&] { settled = true; });
        ASSERT_TRUE(spinUntil([&] { return settled; }));
        EXPECT_EQ(card.hasUnreadAnalysis(), std::optional<bool>(shown));
        EXPECT_EQ(card.unreadDotShown(), shown);
    }
}

TEST_F(ActionViewsGalleryTest, ATapOpensTheRecordExceptOnAFrameAndWideChipsScroll) {
    QWidget window;
    window.setLocale(QLocale(QLocale::English));
    publishApp(&window);
    window.resize(300, 400);
    auto* layout = new QVBoxLayout(&window);
    domain::ActionEntity a = action("t1", domain::ActionType::positive, "Carried the boxes upstairs");
    a.seedIds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    a.actionRank = 2;
    a.commitments = {commitment(domain::CommitmentStatus::pending)};
    a.localImagePaths = {picture("t1.png")};
    int taps = 0;
    auto* card = new ActionCard(container(), a, {.onTap = [&] { ++taps; }, .prefetchedHasUnreadAnalysis = false});
    layout->addWidget(card);
    layout->addStretch();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(spinUntil([&] { return card->previewFrames().size() == 1; }));

    // What a screen reader says: the title, then the status, the seeds and the time.
    EXPECT_EQ(card->accessibleName(), a.title);
    const QStringList spoken = card->accessibleDescription().split(QLatin1Char('\n'));
    ASSERT_EQ(spoken.size(), 3);
    EXPECT_EQ(spoken[0], QStringLiteral("Commitment pending"));
    EXPECT_EQ(spoken[1], card->seedChipLabels().join(QStringLiteral(", ")));
    EXPECT_EQ(card->seedChipLabels().size(), 10);
    EXPECT_FALSE(card->rankLetter().isEmpty());

    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 14));
    EXPECT_EQ(taps, 1);
    const QPoint frame = card->previewFrames().first().center();
    QTest::mouseClick(card, Qt::LeftButton, {}, frame);
    EXPECT_EQ(taps, 1);  // the frame opens the image (none here without a name), not the record
    // A press on a frame that ends elsewhere opens nothing.
    QTest::mousePress(card, Qt::LeftButton, {}, frame);
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(20, 14));
    EXPECT_EQ(taps, 1);

    // Ten chips do not fit 300 pixels: the wheel over them scrolls them and
    // nothing else; over the title it goes on to the list.
    const auto wheel = [&](QPoint at) {
        QWheelEvent event(at, card->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(card, &event);
        return event.isAccepted();
    };
    const QImage before = card->grab().toImage();
    const int chipsY = card->previewFrames().first().top() + 4;
    EXPECT_TRUE(wheel(QPoint(40, chipsY)));
    EXPECT_NE(card->grab().toImage(), before);
    EXPECT_FALSE(wheel(QPoint(40, 14)));
}

// The card as it paints into an image, as into the window's own buffer,
// where it copies the parts it painted before; grab() paints into a pixmap,
// where it paints every part in place. The parts are kept for one image
// format at a time: the window's buffer (RGB32 offscreen) or another.
QImage paintedKeepingParts(QWidget* card, QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    QImage image(card->size(), format);
    image.fill(Qt::transparent);
    card->render(&image);
    return image;
}

TEST_F(ActionViewsGalleryTest, TheKeptPartsGiveThePixelsOfPaintingInPlace) {
    const QStringList photos{picture("k1.png", {300, 200}, QColor(0x42, 0xA5, 0xF5)),
                             picture("k2.png", {200, 300}, QColor(0xFF, 0x70, 0x43))};
    for (const AppThemePreset preset :
         {AppThemePreset::classicLight, AppThemePreset::classicDark, AppThemePreset::liquidGlassLight}) {
        auto window = page(preset, {460, 520});
        auto* layout = new QVBoxLayout(window.get());
        domain::ActionEntity shown = action("k1", domain::ActionType::positive, "帮同事搬了家，顺便整理了旧书");
        shown.actionRank = 1;
        shown.localImagePaths = photos;
        domain::ActionEntity promised = action("k2", domain::ActionType::negative, "开会时打断了别人说话");
        promised.actionRank = 3;
        promised.commitments = {commitment(domain::CommitmentStatus::pending)};
        QList<ActionCard*> cards{new ActionCard(container(), shown, {.prefetchedHasUnreadAnalysis = true}),
                                 new ActionCard(container(), promised, {.prefetchedHasUnreadAnalysis = false})};
        for (ActionCard* card : cards) {
            layout->addWidget(card);
        }
        layout->addStretch();
        ASSERT_TRUE(spinUntil([&] { return cards[0]->previewFrames().size() == 1; }));
        spinUntil([] { return false; }, 300);  // the preview's fade ends
        for (ActionCard* card : cards) {
            SCOPED_TRACE(card->objectName().toStdString());
            const QImage inPlace = card->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(paintedKeepingParts(card), inPlace);
            EXPECT_EQ(paintedKeepingParts(card), inPlace);  // from the parts kept by the first
        }
    }
}

// A card's rounded rim shows what lies under it: painted again over other
// pixels, it shows them as a card painting there first does.
TEST_F(ActionViewsGalleryTest, ACardPaintedOverOtherPixelsShowsThemThroughItsRim) {
    auto window = page(AppThemePreset::classicLight, {460, 300});
    auto* layout = new QVBoxLayout(window.get());
    domain::ActionEntity shown = action("b1", domain::ActionType::negative, "开会时打断了别人说话");
    shown.actionRank = 3;
    shown.commitments = {commitment(domain::CommitmentStatus::pending)};
    auto* card = new ActionCard(container(), shown, {.prefetchedHasUnreadAnalysis = false});
    layout->addWidget(card);
    layout->addStretch();
    spinUntil([] { return false; }, 100);
    const auto paintedOver = [](QWidget* painted, QColor under) {
        QImage image(painted->size(), QImage::Format_RGB32);
        image.fill(under);
        painted->render(&image);
        return image;
    };
    for (const QColor under : {QColor(Qt::white), QColor(0x20, 0x24, 0x30), QColor(0x20, 0x24, 0x30),
                               QColor(0xFF, 0xC1, 0x07), QColor(Qt::white)}) {
        SCOPED_TRACE(under.name().toStdString());
        ActionCard first(container(), shown, {.prefetchedHasUnreadAnalysis = false}, window.get());
        first.setGeometry(card->QWidget::geometry());
        first.show();
        EXPECT_EQ(paintedOver(card, under), paintedOver(&first, under));
    }
}

// Fills itself with one colour: what lies under the cards on it.
class FilledBackdrop : public QWidget {
public:
    using QWidget::QWidget;
    QColor colour;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

// Cards of one size and surface share the rims they painted: a card coming
// into view over the pixels another card's rim was painted over copies that
// rim, whole or the part in view. What it shows is what painting in place
// shows, over every backdrop and for each type's surface, never the rim of
// another surface or one painted over other pixels.
TEST_F(ActionViewsGalleryTest, ACardCopyingAKeptRimShowsWhatPaintingInPlaceShows) {
    auto window = page(AppThemePreset::classicLight, {460, 300});
    auto* backdrop = new FilledBackdrop(window.get());
    backdrop->setGeometry(10, 10, 420, 150);
    window->show();
    const QRect whole(QPoint(), backdrop->size());
    const QRect topHalf(0, 0, whole.width(), whole.height() / 2);
    const auto makeCard = [&](domain::ActionType type) {
        domain::ActionEntity shown = action("s1", type, "开会时打断了别人说话");
        shown.actionRank = 2;
        auto card = std::make_unique<ActionCard>(container(), shown, ActionCardOptions{.prefetchedHasUnreadAnalysis = false},
                                                 backdrop);
        card->setGeometry(whole);
        card->show();
        spinUntil([] { return false; }, 50);
        return card;
    };
    // A pixmap is no image: the card paints every part in place there.
    const auto inPlace = [&] {
        QPixmap pixmap(backdrop->size());
        backdrop->render(&pixmap);
        return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto painted = [&](QRect part) {
        QImage image(backdrop->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        backdrop->render(&image, part.topLeft(), QRegion(part));
        return image.copy(part);
    };
    struct Case {
        QColor under;
        domain::ActionType type;
    };
    const Case cases[] = {{QColor(Qt::white), domain::ActionType::positive},
                          {QColor(Qt::white), domain::ActionType::negative},
                          {QColor(0x20, 0x24, 0x30), domain::ActionType::negative},
                          {QColor(0x20, 0x24, 0x30), domain::ActionType::negative},
                          {QColor(0xFF, 0xC1, 0x07), domain::ActionType::positive},
                          {QColor(Qt::white), domain::ActionType::positive}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.under.name().toStdString() + (c.type == domain::ActionType::positive ? " positive" : " negative"));
        backdrop->colour = c.under;
        const std::unique_ptr<ActionCard> keeper = makeCard(c.type);
        const QImage expected = inPlace();
        ASSERT_EQ(expected.pixelColor(0, 0), c.under);  // the rim shows what lies under the card
        EXPECT_EQ(painted(whole), expected);
        for (const QRect part : {whole, topHalf, topHalf.translated(0, topHalf.height())}) {
            const std::unique_ptr<ActionCard> coming = makeCard(c.type);
            keeper->hide();
            EXPECT_EQ(painted(part), expected.copy(part));
            keeper->show();
        }
    }
}

// The card keeps its painted parts between frames: a change of what it shows
// paints them again, so that it looks like a card made with the new inputs.
TEST_F(ActionViewsGalleryTest, ACardShowsItsNewInputsAsAFreshCardDoes) {
    auto window = page(AppThemePreset::classicLight, {480, 400});
    auto* layout = new QVBoxLayout(window.get());
    // Of one size and type, so that only what the card shows differs.
    domain::ActionEntity before = action("r1", domain::ActionType::positive, "Before");
    before.actionRank = 1;
    before.commitments = {commitment(domain::CommitmentStatus::pending)};
    domain::ActionEntity after = action("r1", domain::ActionType::positive, "After the change");
    after.actionRank = 2;
    after.commitments = {commitment(domain::CommitmentStatus::fulfilled)};
    auto* changing = new ActionCard(container(), before, {.prefetchedHasUnreadAnalysis = false});
    auto* fresh = new ActionCard(container(), after, {.prefetchedHasUnreadAnalysis = false});
    layout->addWidget(changing);
    layout->addWidget(fresh);
    layout->addStretch();
    spinUntil([] { return false; }, 100);
    const QImage first = paintedKeepingParts(changing, QImage::Format_RGB32);
    const QSize size = changing->size();
    changing->setInputs(after, {.prefetchedHasUnreadAnalysis = false});
    spinUntil([] { return false; }, 100);
    ASSERT_EQ(changing->size(), size);
    ASSERT_EQ(changing->size(), fresh->size());
    const QImage changed = paintedKeepingParts(changing, QImage::Format_RGB32);
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed, paintedKeepingParts(fresh, QImage::Format_RGB32));
}

}  // namespace
}  // namespace verdane::test
