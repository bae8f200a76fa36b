// The image pickers of the action forms over the real image service and the
// real image file cache: all-or-nothing picks, the limit of three, refused
// files with readable messages, and kept images that cannot be downloaded.
#include "core/network/media/media_providers.h"
#include "core/network/upload/file_api_service.h"
#include "features/verdane/presentation/widgets/action_image_tiles.h"
#include "features/verdane/presentation/widgets/image_edit_widget.h"
#include "features/verdane/presentation/widgets/image_selection_widget.h"
#include "tests/features/verdane/presentation/action_views_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Tests the two image pickers, the one for new pictures and the editor that also holds images
// already stored, with a scripted file picker and real files. Each pick runs through the image
// service, and the tests then compare the widget's lists, the visible tiles and the calls to its
// change callback. The helpers let the event loop run before they look, because a rebuild replaces
// the child views. A pick either adds its files and reports once, or adds nothing and reports
// nothing.
class ImagePickersTest : public ActionViewsTest {
protected:
    // Views made by a rebuild are shown by the event loop.
    static void settle() { QCoreApplication::processEvents(); }
    // Looks for a child that would be seen if the root were shown, and passes over hidden ones
    // with the same name. Returns null when there is none.
    template <typename T>
    T* visibleChild(QWidget* root, const QString& name) {
        settle();
        for (auto* child : root->findChildren<T*>(name)) {
            if (child->isVisibleTo(root)) {
                return child;
            }
        }
        return nullptr;
    }
    int tiles(QWidget* root) {
        settle();
        int shown = 0;
        for (auto* tile : root->findChildren<ActionImageTile*>()) {
            // The bool adds 1 for a visible tile and 0 for a hidden one.
            shown += tile->isVisibleTo(root);
        }
        return shown;
    }
    bool hasAddTile(QWidget* root) {
        settle();
        for (auto* tile : root->findChildren<ActionAddImageTile*>()) {
            if (tile->isVisibleTo(root)) {
                return true;
            }
        }
        return false;
    }
    // A missing label gives an empty string, so the comparison in the test fails instead of
    // dereferencing null.
    QString shownText(QWidget* root, const QString& name) {
        auto* label = visibleChild<QLabel>(root, name);
        return label ? label->text() : QString();
    }
};

TEST_F(ImagePickersTest, SelectionAsksForTheFreePlacesAndKeepsAtMostThree) {
    auto shown = window();
    QList<QStringList> reported;
    auto* selection = new ImageSelectionWidget(
        *container_, [&](const QStringList& list) { reported.append(list); }, 3, shown.get());
    selection->show();
    EXPECT_TRUE(visibleChild<QWidget>(selection, QStringLiteral("action-pick-from-gallery")));

    const QString a = picture("a.png"), b = picture("b.jpg"), c = picture("c.png"), d = picture("d.png");
    // Each inner list is the answer to one pick, in order.
    picker_->picks = {{a, b}};
    await(selection->pickMultipleImages());
    EXPECT_EQ(selection->selectedImages(), (QStringList{a, b}));
    EXPECT_EQ(shownText(selection, QStringLiteral("image-selection-count")), QStringLiteral("已选择 2/3 张照片"));
    EXPECT_TRUE(hasAddTile(selection));

    // One free place: the single-image picker is asked.
    picker_->picks = {{c, d}};
    await(selection->pickMultipleImages());
    // The limits add up over both calls: 3 places were free at first, then 3 - 2 = 1. Of c and d
    // only c fits, so d is dropped.
    EXPECT_EQ(picker_->limits, (QList<int>{3, 1}));
    EXPECT_EQ(selection->selectedImages(), (QStringList{a, b, c}));
    EXPECT_FALSE(hasAddTile(selection));
    EXPECT_EQ(reported.size(), 2);

    // A cancelled pick reports nothing; a removal reports the shorter list.
    selection->removeImage(1);
    EXPECT_EQ(reported.last(), (QStringList{a, c}));
    picker_->picks = {{}};
    await(selection->pickMultipleImages());
    // Two picks and one removal make three reports; the cancelled pick must not add a fourth.
    EXPECT_EQ(reported.size(), 3);
    EXPECT_EQ(selection->selectedImages(), (QStringList{a, c}));
}

TEST_F(ImagePickersTest, ARefusedFileStopsThePickWholeWithAReadableMessage) {
    auto shown = window();
    struct Case {
        const char* name;
        QString refused;
        QString message;
    };
    const Case cases[] = {
        {"a text file", bytesFile("notes.txt", "not a picture at all"),
         QStringLiteral("处理图片失败: 不支持的图片格式，目前支持 PNG、JPG 和 BMP")},
        {"a damaged picture", damagedPicture("broken.png"),
         QStringLiteral("处理图片失败: 无法读取该图片，请确认文件未损坏")},
    };
    for (const Case& c : cases) {
        int reports = 0;
        auto* selection = new ImageSelectionWidget(
            *container_, [&](const QStringList&) { ++reports; }, 3, shown.get());
        const QString kept = picture("kept.png");
        // The refused file stands between two good ones in the second pick, so both a file handled
        // before it and one after it would show up if the pick were kept in part.
        picker_->picks = {{kept}, {picture("first.png"), c.refused, picture("third.png")}};
        await(selection->pickMultipleImages());
        await(selection->pickMultipleImages());
        EXPECT_EQ(selection->selectedImages(), QStringList{kept}) << c.name;
        // The one report comes from the first pick, which succeeded.
        EXPECT_EQ(reports, 1) << c.name;
        ASSERT_TRUE(selection->errorMessage()) << c.name;
        EXPECT_EQ(*selection->errorMessage(), c.message) << c.name;
        // The user must see the message alone, without the name of the exception type.
        EXPECT_FALSE(selection->errorMessage()->contains(QStringLiteral("AppException"))) << c.name;
        EXPECT_TRUE(selection->findChild<QWidget*>(QStringLiteral("image-selection-error"))) << c.name;
        // The widget would otherwise live on in the window beside the one of the next case.
        delete selection;
    }
}

TEST_F(ImagePickersTest, ARefusalAtTheFootOfALongFormIsScrolledIntoView) {
    auto shown = window();
    auto* area = new QScrollArea(shown.get());
    area->setWidgetResizable(true);
    area->setGeometry(0, 0, 400, 300);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    auto* fields = new QWidget;
    // At 900 high in an area of 300, this filler pushes the picker below the visible part, so its
    // banner can only come into view by scrolling.
    fields->setFixedHeight(900);
    column->addWidget(fields);
    auto* selection = new ImageSelectionWidget(*container_, {}, 3);
    column->addWidget(selection);
    area->setWidget(form);
    area->show();
    picker_->picks = {{bytesFile("notes.txt", "not a picture at all")}};
    await(selection->pickMultipleImages());
    // The banner exists only after the refusal, hence the null check. Its whole rectangle, mapped
    // to the viewport, has to fit, so a partly visible banner does not count.
    const auto inView = [&] {
        auto* banner = selection->findChild<QWidget*>(QStringLiteral("image-selection-error"));
        return banner && area->viewport()->rect().contains(
                             QRect(banner->mapTo(area->viewport(), QPoint(0, 0)), banner->size()));
    };
    EXPECT_TRUE(spinUntil(inView));
}

TEST_F(ImagePickersTest, EditorShowsKeptImagesFromTheCacheAndCountsOnesItCannotGet) {
    auto shown = window(QLocale(QLocale::English));
    const auto files = container_->read(fileApiServiceProvider);
    // Uploading first gives an object name that the service can deliver, while the second name
    // used below was not uploaded by this test.
    const QString stored = await(files->uploadActionImage(picture("stored.png"))).objectName;
    ASSERT_FALSE(stored.isEmpty());

    QStringList kept, added;
    int changes = 0;
    auto* editor = new ImageEditWidget(
        *container_, {stored, QStringLiteral("actions/gone.png")},
        [&](const QStringList& k, const QStringList& n) {
            kept = k;
            added = n;
            ++changes;
        },
        shown.get());
    editor->show();
    EXPECT_TRUE(editor->findChild<QWidget*>(QStringLiteral("image-edit-loading")));
    ASSERT_TRUE(spinUntil([&] { return editor->initialFilesLoaded(); }));
    EXPECT_EQ(tiles(editor), 1);  // the image that cannot be downloaded is not shown
    // The count is 2 although one tile is shown: an image that cannot be downloaded still belongs
    // to the record and takes up a place.
    EXPECT_EQ(shownText(editor, QStringLiteral("image-edit-count")), QStringLiteral("2/3 photos selected"));

    // One free place; a pick of three adds one.
    picker_->picks = {{picture("n1.png"), picture("n2.png"), picture("n3.png")}};
    await(editor->pickMultipleImages());
    EXPECT_EQ(picker_->limits, QList<int>{1});
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(editor->totalImageCount(), 3);
    EXPECT_FALSE(hasAddTile(editor));
    // With all three places taken, the pick button stays visible but disabled, while the add tile
    // disappears.
    auto* pick = visibleChild<QAbstractButton>(editor, QStringLiteral("image-edit-pick"));
    ASSERT_NE(pick, nullptr);
    EXPECT_FALSE(pick->isEnabled());

    // Removing a kept image reports the shorter list at once; the add tile returns.
    editor->removeOldImage(stored);
    // The image that could not be shown stays in the kept list, so removing another one does not
    // drop it from the record.
    EXPECT_EQ(kept, QStringList{QStringLiteral("actions/gone.png")});
    EXPECT_TRUE(hasAddTile(editor));

    // A refused file adds nothing.
    const int before = changes;
    picker_->picks = {{bytesFile("m2.txt", "text")}};
    await(editor->pickMultipleImages());
    EXPECT_EQ(changes, before);
    // What remains is the undisplayed kept image and the one added from the first pick.
    EXPECT_EQ(editor->totalImageCount(), 2);
}

TEST_F(ImagePickersTest, CompressedCopiesAreDeletedWhenDroppedOrWhenTheEditorGoes) {
    auto shown = window();
    // Noise does not compress: a large PNG is re-encoded into a temporary copy.
    QImage noise(1000, 1000, QImage::Format_RGB32);
    // The fixed seed draws the same noise on every run, so the size of the file does not change
    // between runs.
    QRandomGenerator random(11);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
        }
    }
    const QString large = files_.filePath("large.png");
    ASSERT_TRUE(noise.save(large));
    // Guards the setup: a million pixels of noise at three bytes each stay near 3 MB as PNG, well
    // over this 1 MiB. A smaller file might be used as picked, and the test would then have no
    // copy to follow.
    ASSERT_GT(QFileInfo(large).size(), 1048576);

    auto* editor = new ImageEditWidget(*container_, {}, {}, shown.get());
    picker_->picks = {{large, picture("small.png")}};
    await(editor->pickMultipleImages());
    ASSERT_EQ(editor->newImages().size(), 2);
    // The list follows the order of the pick, so the first entry is the copy of the large picture
    // and the last is the small one.
    const QString compressed = editor->newImages().first();
    ASSERT_TRUE(compressed.contains(QStringLiteral("_compressed"))) << compressed.toStdString();
    const QString small = editor->newImages().last();
    EXPECT_TRUE(QFile::exists(compressed));

    editor->removeNewImage(1);  // a file used as picked is never deleted
    EXPECT_TRUE(QFile::exists(small));
    delete editor;
    // Waited for, since the removal may finish only after the editor's destructor has returned.
    // Only the copy goes; the large original belongs to the user and must stay.
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(compressed); }));
    EXPECT_TRUE(QFile::exists(large));
}

}  // namespace
}  // namespace verdane::test
