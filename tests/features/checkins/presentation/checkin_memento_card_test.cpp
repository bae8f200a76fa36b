// The memento card in each language of the app: the invitation text gets the
// height all its lines take (the Chinese one has two) and the panel stays
// inside the card. Pictures of the card in English and Chinese go to
// build/gallery.
#include "core/widgets/share/share_canvas.h"
#include "features/checkins/presentation/pages/checkin_share_page.h"
#include "tests/support/gallery.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace verdane::test {
namespace {

// Builds the card for one language at a time, shows it in a canvas and measures its labels after
// layout. Each table row drives one round: its locale goes to a host widget, the card is
// constructed under that host and handed to a ShareCanvas, and the tests measure the panel and its
// labels or render the canvas to a picture. A round replaces the widgets of the one before, so
// pointers from an earlier round must not be kept.
struct Language {
    const char* name;
    QLocale locale;
    // The invitation's first words in that language.
    const char* invitation;
    // A lower bound for the label's height, in lines of its font: 2 lines of a font 20 high ask
    // for at least 40.
    int invitationLines;
};

const Language kLanguages[] = {
    {"en", QLocale(QLocale::English, QLocale::UnitedStates), "I'm building a habit", 1},
    {"zh", QLocale(QLocale::Chinese, QLocale::China), "我在 Verdane App 坚持打卡", 2},
    {"zh-tw", QLocale(QLocale::Chinese, QLocale::Taiwan), "我在 Verdane App 堅持打卡", 2},
};

class CheckinMementoCardTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
    }
    void TearDown() override {
        // The widgets were built on container(), so they go before the base fixture takes the app
        // down.
        canvas_.reset();
        host_.reset();
        SignedInAppTest::TearDown();
    }
    // The card as the share page composes it, its texts in `language`.
    ShareCanvas* card(const Language& language) {
        canvas_.reset();
        host_ = std::make_unique<QWidget>();
        // Set before the card exists: a new child widget takes its parent's locale, so the card's
        // constructor already finds the right language.
        host_->setLocale(language.locale);
        const CheckinMilestone milestone{.checkinName = QStringLiteral("晨间冥想 Morning meditation"),
                                         .day = QDateTime(QDate(2026, 12, 16), QTime(8, 0)),
                                         .streak = 12,
                                         .count = 48};
        auto* shown = new CheckinMilestoneCard(container(), 1, milestone, QStringLiteral("小明 Ming"),
                                               QStringLiteral("AB12CD"), host_.get());
        canvas_ = std::make_unique<ShareCanvas>(kCheckinCardWidth, kCheckinCardHeight, shown);
        canvas_->show();  // as the share page's preview shows it
        EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas_.get()));
        runPendingEvents();
        return canvas_.get();
    }

    std::unique_ptr<QWidget> host_;
    std::unique_ptr<ShareCanvas> canvas_;
};

TEST_F(CheckinMementoCardTest, TheInvitationShowsAllItsLinesInEveryLanguage) {
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        ShareCanvas* canvas = card(language);
        auto* panel = canvas->findChild<QWidget*>(QStringLiteral("checkin-poster-invitation"));
        ASSERT_TRUE(panel);
        EXPECT_TRUE(canvas->child()->rect().contains(QRect(panel->mapTo(canvas->child(), QPoint(0, 0)), panel->size())))
            << "the panel stays inside the card";
        const QLabel* invitation = nullptr;
        for (const QLabel* label : panel->findChildren<QLabel*>()) {
            // The label is found by its text, so this also checks the language: 坚持 and 堅持 keep the
            // two Chinese rows apart, and a card in the wrong one leaves the pointer null.
            if (label->text().startsWith(QString::fromUtf8(language.invitation))) {
                invitation = label;
            }
        }
        ASSERT_TRUE(invitation);
        const QFontMetrics metrics(invitation->font());
        EXPECT_GE(invitation->height(), invitation->heightForWidth(invitation->width())) << "the laid-out text fits its box";
        EXPECT_GE(invitation->height(), language.invitationLines * metrics.height());
        EXPECT_TRUE(panel->rect().contains(QRect(invitation->mapTo(panel, QPoint(0, 0)), invitation->size())));
        // What follows it starts below it.
        const QLabel* address = nullptr;
        for (const QLabel* label : panel->findChildren<QLabel*>()) {
            if (label->text() == kCheckinPosterWebAddress) {
                address = label;
            }
        }
        ASSERT_TRUE(address);
        EXPECT_GE(address->y(), invitation->geometry().bottom());
    }
}

// A suite of its own, so a test filter can pick or leave out the pictures; the base fixture's
// tests don't run again under this name.
class CheckinMementoCardGalleryTest : public CheckinMementoCardTest {};

TEST_F(CheckinMementoCardGalleryTest, TheMementoInEnglishAndChinese) {
    for (const Language& language : kLanguages) {
        const QImage image = card(language)->toImage(kCheckinCardPixelRatio);
        EXPECT_EQ(image.size(), QSize(1080, 1620));
        // The row's name becomes part of the file name, as in checkins-memento-zh-tw.png, so two
        // rows of one name would overwrite each other's picture.
        EXPECT_TRUE(image.save(galleryFolder() + QStringLiteral("/checkins-memento-") + QLatin1String(language.name) +
                               QStringLiteral(".png")));
    }
}

}  // namespace
}  // namespace verdane::test
