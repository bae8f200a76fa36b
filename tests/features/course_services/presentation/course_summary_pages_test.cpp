// The course summary list and detail over the test service's seeded summary:
// the bookmark that shows a saved favourite filled, the favourites chip that
// shows its state, and list cards that hold their whole text.
#include "features/course_services/presentation/pages/course_summary_pages.h"

#include "features/course_services/application/course_summary_providers.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Shows the list or the detail page in one themed window and reads the result from what is
// painted: the alpha of an icon's middle, the colour of a chip, the height of labels. show() moves
// a page into the window and returns it with its own type. Clicks start asynchronous work, so each
// is followed by a wait for the new state before anything is measured.
class CourseSummaryPagesTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
        window_ = std::make_unique<ThemedWindow>(AppThemePreset::classicLight, QSize(960, 900));
        window_->widget.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        publishApp(&window_->widget);
    }
    void TearDown() override {
        // Deletes the window with the pages in it while the app they use is still there, then runs
        // what they left in the event queue.
        window_.reset();
        runPendingEvents();
        SignedInAppTest::TearDown();
    }
    template <typename Page>
    Page* show(Page* page) {
        page->setParent(&window_->widget);
        page->resize(window_->widget.size());
        page->show();
        return page;
    }
    // How much of the icon's middle is painted: an outline leaves it empty.
    static int middleAlpha(const QIcon& icon) {
        // The pixmap can differ from 22 by 22, for example on a high-density screen, so the middle
        // is taken from the image's real size. The result runs from 0, fully transparent, to 255,
        // opaque.
        const QImage image = icon.pixmap(22, 22).toImage();
        return qAlpha(image.pixel(image.width() / 2, image.height() / 2));
    }

    std::unique_ptr<ThemedWindow> window_;
};

TEST_F(CourseSummaryPagesTest, TheBookmarkIsFilledWhileTheSummaryIsAFavourite) {
    auto* page = show(new CourseSummaryDetailPage(container(), QStringLiteral("cs-1")));
    QToolButton* bookmark = page->findChild<QToolButton*>(QStringLiteral("course-summary-favorite"));
    ASSERT_NE(bookmark, nullptr);
    // A click on a disabled button does nothing, so the test must wait until the page lets the
    // bookmark be used.
    ASSERT_TRUE(spinUntil([&] { return bookmark->isEnabled(); }));
    EXPECT_FALSE(bookmark->property("favorite").toBool());
    EXPECT_EQ(middleAlpha(bookmark->icon()), 0) << "outlined";

    QTest::mouseClick(bookmark, Qt::LeftButton);
    // Both conditions matter: the property shows that the change was taken over, and the enabled
    // state that the next click will count.
    ASSERT_TRUE(spinUntil([&] { return bookmark->property("favorite").toBool() && bookmark->isEnabled(); }));
    EXPECT_GT(middleAlpha(bookmark->icon()), 200) << "filled";

    QTest::mouseClick(bookmark, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !bookmark->property("favorite").toBool() && bookmark->isEnabled(); }));
    EXPECT_EQ(middleAlpha(bookmark->icon()), 0) << "outlined again";
}

TEST_F(CourseSummaryPagesTest, TheFavouritesChipShowsItsStateAndCardsHoldTheirText) {
    auto* page = show(new CourseSummariesPage(container(), 12, 31));
    QWidget* card = nullptr;
    // Assigns and tests in one step: card stays null until the list has loaded and the lookup
    // succeeds.
    ASSERT_TRUE(spinUntil([&] { return (card = page->findChild<QWidget*>(QStringLiteral("course-summary-card-cs-1"))); }));
    ASSERT_TRUE(viewsSettled());
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            // First the label must be as tall as its text needs at the width it was given, then
            // its bottom edge, in the card's coordinates, must lie inside the card. A label could
            // pass one and fail the other.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            EXPECT_LE(label->mapTo(card, QPoint(0, label->height())).y(), card->height()) << label->text().toStdString();
        }
    }

    // A function instead of a pointer, because filtering replaces the chip and a stored pointer
    // would dangle after the click.
    auto chip = [&] { return page->findChild<QPushButton*>(QStringLiteral("course-summaries-favorites")); };
    // The colour of the chip's pill beside its label.
    auto fill = [&] {
        EXPECT_TRUE(viewsSettled());
        return chip()->grab().toImage().pixelColor(chip()->width() / 2, 4);
    };
    ASSERT_NE(chip(), nullptr);
    EXPECT_FALSE(chip()->isChecked());
    EXPECT_TRUE(chip()->icon().isNull());
    // Sampled before the click, as the reference for the checked colour at the end.
    const QColor off = fill();
    QTest::mouseClick(chip(), Qt::LeftButton);
    // Filtering rebuilds the page: no favourites yet.
    ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("course-summaries-empty")) != nullptr; }));
    // This is the rebuilt chip, so its checked state must have come from the filter and not from
    // the click on the old button.
    ASSERT_TRUE(chip()->isChecked());
    EXPECT_FALSE(chip()->icon().isNull()) << "ticked";
    EXPECT_NE(fill(), off);
}

}  // namespace
}  // namespace verdane::test
