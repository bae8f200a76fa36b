// The journal card of one entry in each of its states: synced, waiting to be
// synced, voided, and both; its title sources and its learning button.
#include "core/localization/app_localizations.h"
#include "core/localization/feature_text.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_journal_card.h"
#include "features/practice/presentation/widgets/practice_learning_button.h"
#include "tests/support/async.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace verdane::test {
namespace practice_journal_card_test {
namespace {

// Code points compared with the "glyph" property of the status icon label, so the tests check
// which symbol is set without looking at pixels.
constexpr char32_t kCloudUpload = 0xE2C3;
constexpr char32_t kCheckCircle = 0xE86C;
constexpr char32_t kRemoveCircle = 0xF08F;

// A top-level key in `extra` replaces the default value whole instead of merging into it:
// {"status": "VOID"} overrides ACTIVE, and an empty "actions" array removes the default action.
Json journalEntry(Json extra = Json::object()) {
    Json entry{{"entryId", "e-1"},
               {"status", "ACTIVE"},
               {"createdAt", 1772416800000},
               {"actions", Json::array({Json{{"title", "给同事带了早餐"}}})}};
    entry.update(extra);
    return entry;
}

// Each show() replaces window_, and the card is a child of that window's widget. A card pointer
// from an earlier show(), or anything found inside it, must not be used after the next call.
class PracticeJournalCardTest : public ::testing::Test {
protected:
    PracticeJournalCard* show(Json entry, QLocale locale = QLocale(QLocale::Chinese, QLocale::China)) {
        window_ = std::make_unique<ThemedWindow>(AppThemePreset::classicLight, QSize{480, 200});
        // The locale is set before the card is built, so the card has its language from the start
        // and needs no later change event.
        window_->widget.setLocale(locale);
        auto* card = new PracticeJournalCard(
            PracticeEntry::fromJson(entry), PracticeJournalCard::defaultAccent, [this] { ++taps_; },
            openPracticeLearning, &window_->widget);
        card->resize(460, 160);
        card->show();
        // Events posted by resizing and showing are handled here, so callers read a card that has
        // settled.
        runPendingEvents();
        return card;
    }
    // The icon label must exist, as there is no fallback here as there is in textOf().
    static char32_t glyphOf(const PracticeJournalCard* card) {
        return char32_t(card->findChild<QLabel*>(QStringLiteral("practice-journal-status-icon"))->property("glyph").toInt());
    }
    // A missing label and a label without text both give an empty string, so an empty expectation
    // accepts either one.
    static QString textOf(const PracticeJournalCard* card, const char* key) {
        const auto* label = card->findChild<QLabel*>(QString::fromLatin1(key));
        return label ? label->text() : QString();
    }
    std::unique_ptr<ThemedWindow> window_;
    int taps_ = 0;
};

// The two flags act on different parts. localPending decides the icon and the status line even
// when the entry is voided, while VOID alone removes the tint. The last case shows both at once:
// the upload icon and the waiting text, but no tint.
TEST_F(PracticeJournalCardTest, StatesChooseIconTintAndStatusLine) {
    const QColor accent = PracticeJournalCard::defaultAccent;
    struct Case {
        const char* name;
        Json extra;
        char32_t glyph;
        bool tinted;
        // Empty when the entry should carry no status text, as for a synced one.
        QString status;
    };
    const Case cases[] = {
        {"synced", Json::object(), kCheckCircle, true, QString()},
        {"waiting to sync", Json{{"localPending", true}}, kCloudUpload, true, QStringLiteral("已记录 · 待同步")},
        {"voided", Json{{"status", "VOID"}}, kRemoveCircle, false, QStringLiteral("已作废")},
        {"queued and voided", Json{{"status", "VOID"}, {"localPending", true}}, kCloudUpload, false,
         QStringLiteral("已记录 · 待同步")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PracticeJournalCard* card = show(journalEntry(c.extra));
        EXPECT_EQ(glyphOf(card), c.glyph);
        EXPECT_EQ(card->surface()->params().tint.has_value(), c.tinted);
        if (c.tinted) {
            EXPECT_EQ(*card->surface()->params().tint, accent);
        }
        EXPECT_FALSE(card->surface()->params().emphasis);
        EXPECT_EQ(textOf(card, "practice-journal-status"), c.status);
        EXPECT_EQ(textOf(card, "practice-journal-preview"), QStringLiteral("给同事带了早餐"));
    }
}

// Both Chinese cases share a language and differ only in territory, 废 against 廢, so a lookup by
// language alone would fail one of them.
TEST_F(PracticeJournalCardTest, TheVoidWordFollowsTheLanguage) {
    struct Case {
        QLocale locale;
        QString text;
    };
    for (const Case& c : {Case{QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("已作废")},
                          Case{QLocale(QLocale::Chinese, QLocale::Taiwan), QStringLiteral("已作廢")},
                          Case{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Voided")}}) {
        const PracticeJournalCard* card = show(journalEntry({{"status", "VOID"}}), c.locale);
        EXPECT_EQ(card->statusText(), c.text);
    }
}

TEST_F(PracticeJournalCardTest, TitleTimeAndLearningButton) {
    // The entry carries both ids, and both the title and the learning button must settle on the
    // planned one, 4, rather than 2.
    const PracticeJournalCard* seeded = show(journalEntry({{"seedId", 2}, {"plannedSeedId", 4}}));
    const AppLocalizations texts = AppLocalizations::of(&window_->widget);
    EXPECT_EQ(seeded->titleText(), PredefinedSeedL10n::getSeedName(texts, 4)) << "the planned seed first";
    // The expected text comes from practiceTime() with the fixture's createdAt, so no fixed format
    // or time zone is written into the test.
    EXPECT_EQ(textOf(seeded, "practice-journal-time"), practiceTime(texts, 1772416800000));
    // The button's object name ends in the entry id, here "e-1" from journalEntry().
    const auto* button = seeded->findChild<PracticeLearningButton*>(QStringLiteral("practice-learning-entry-e-1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->seedId(), 4);
    EXPECT_TRUE(button->isVisible());

    // Without a seed the item's name becomes the title and its version id goes to the button. The
    // empty "actions" array takes away the text the preview would show.
    const PracticeJournalCard* item =
        show(journalEntry({{"item", {{"name", "晨读"}, {"itemVersionId", "iv-9"}}}, {"actions", Json::array()}}));
    EXPECT_EQ(item->titleText(), QStringLiteral("晨读"));
    EXPECT_EQ(item->learningButton()->itemVersionId(), QStringLiteral("iv-9"));
    EXPECT_TRUE(textOf(item, "practice-journal-preview").isEmpty()) << "no preview line without text";

    // With neither seed nor item the title falls back to a catalogue text looked up by its Chinese
    // source words. The learning button still exists, but it is hidden and asks for no space.
    const PracticeJournalCard* plain = show(journalEntry());
    EXPECT_EQ(plain->titleText(), featureText(texts, QStringLiteral("练习记录")));
    EXPECT_NE(plain->titleText(), QStringLiteral("练习记录")) << "the catalogue words it";
    EXPECT_FALSE(plain->learningButton()->isVisible());
    EXPECT_EQ(plain->learningButton()->sizeHint(), QSize(0, 0)) << "takes no room";
}

TEST_F(PracticeJournalCardTest, ATapHandsOverToTheCaller) {
    PracticeJournalCard* card = show(journalEntry());
    // The click goes straight to the surface, because QTest delivers it to the widget it is given,
    // and the surface has to pass it on to the callback that counts taps_.
    QTest::mouseClick(card->surface(), Qt::LeftButton, {}, card->surface()->rect().center());
    EXPECT_EQ(taps_, 1);
}

}  // namespace
}  // namespace practice_journal_card_test
}  // namespace verdane::test
