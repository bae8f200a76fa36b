// The action forms' input rules and small controls: the content formatter,
// the character limits of the optional fields, the rank texts and the rank
// picker's breakpoints.
#include "core/theme/app_media_data.h"
#include "features/verdane/presentation/widgets/action_content_input_formatter.h"
#include "features/verdane/presentation/widgets/action_rank.h"
#include "features/verdane/presentation/widgets/action_rank_selector.h"
#include "tests/support/widget_fixture.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Checks what the action forms' text fields accept and what the rank controls show and answer,
// with no service involved. The text rules are tried as plain functions on strings and also
// installed on a QPlainTextEdit, where the cursor position matters too. The two limits count
// differently: the content rule counts UTF-16 code units, the rule for optional fields counts
// user-perceived characters, so kAstral weighs two in one and one in the other. The rank tests go
// from texts and colours over the layout calculation to the picker dialog and the selector that
// opens it.
QString actionFormRepeat(int count) { return QString(count, QLatin1Char('a')); }
// U+20000, one character that takes two UTF-16 code units.
const QString kAstral = QString::fromUcs4(U"\U00020000");

// format() gets the text before and after an edit and answers one of the two whole, never a
// shortened mix. For example 148 units plus the two of kAstral make 150 and pass, while 149 plus
// two make 151 and the old text comes back.
TEST(ActionContentInputFormatterTest, RefusesAnEditWholeWhenItPassesTheLimitOrBringsAnEmoji) {
    struct Case {
        const char* name;
        QString before, after, kept;
    };
    const QString abc = QStringLiteral("abc");
    // The limit is inclusive: "abc" with 147 more units is 150 and stays, with 148 more it is 151
    // and the paste is dropped. U+2600 fits in one code unit and kAstral needs two, yet the first
    // is refused and the second accepted, so the emoji rule cannot rest on surrogate pairs.
    const Case cases[] = {
        {"150 units", actionFormRepeat(149), actionFormRepeat(150), actionFormRepeat(150)},
        {"a keystroke past the limit adds nothing", actionFormRepeat(150), actionFormRepeat(151),
         actionFormRepeat(150)},
        {"astral character at 150", actionFormRepeat(148), actionFormRepeat(148) + kAstral,
         actionFormRepeat(148) + kAstral},
        {"an astral character that would pass the limit", actionFormRepeat(149), actionFormRepeat(149) + kAstral,
         actionFormRepeat(149)},
        {"emoji", QStringLiteral("ran"), QStringLiteral("ran") + QString::fromUcs4(U"\U0001F600"), QStringLiteral("ran")},
        {"emoji in the BMP", QStringLiteral("ran"), QStringLiteral("ran \u2600"), QStringLiteral("ran")},
        {"a long paste at the end is dropped, not cut", abc, abc + QString(148, QLatin1Char('x')), abc},
        {"a 200-unit paste into an empty field", QString(), QString(200, QLatin1Char('x')), QString()},
        {"a long paste in the middle", QStringLiteral("ab"),
         QStringLiteral("a") + QString(200, QLatin1Char('x')) + QStringLiteral("b"), QStringLiteral("ab")},
        {"a long paste with an emoji", abc, abc + QString(148, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F600"), abc},
        {"paste within the limit", abc, abc + actionFormRepeat(147), abc + actionFormRepeat(147)},
        {"Chinese text", QString(), QStringLiteral("我刚刚帮同事搬了家"), QStringLiteral("我刚刚帮同事搬了家")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionContentInputFormatter::format(c.before, c.after), c.kept) << c.name;
    }
}

TEST(ActionContentInputFormatterTest, AFieldDropsAPasteThatWouldPassTheLimitWithTheCursorInPlace) {
    QPlainTextEdit field;
    ActionContentInputFormatter::install(&field);
    field.insertPlainText(actionFormRepeat(140));
    // textCursor() hands out a copy, so the moved cursor takes effect only through
    // setTextCursor().
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(10);
    field.setTextCursor(cursor);
    int changes = 0;
    QObject::connect(&field, &QPlainTextEdit::textChanged, [&] { ++changes; });

    // The text would be 142 units, well within the limit, so it is the emoji rule alone that
    // refuses this.
    field.insertPlainText(QString::fromUcs4(U"\U0001F44D"));
    EXPECT_EQ(field.toPlainText(), actionFormRepeat(140));
    EXPECT_EQ(field.textCursor().position(), 10);

    field.insertPlainText(QString(25, QLatin1Char('x')));  // 165 units: nothing of it is kept
    EXPECT_EQ(field.toPlainText(), actionFormRepeat(140));
    EXPECT_EQ(field.textCursor().position(), 10);

    field.insertPlainText(QString(10, QLatin1Char('x')));  // exactly 150 units
    // The ten new units go in at position 10, between the first 10 and the remaining 130, and the
    // cursor ends behind them at 20.
    EXPECT_EQ(field.toPlainText(), actionFormRepeat(10) + QString(10, QLatin1Char('x')) + actionFormRepeat(130));
    EXPECT_EQ(field.textCursor().position(), 20);

    field.insertPlainText(QStringLiteral("y"));  // at the limit a keystroke adds nothing
    EXPECT_EQ(field.toPlainText().size(), 150);
    EXPECT_EQ(field.textCursor().position(), 20);
    // Shows that other listeners still receive textChanged with the formatter installed. The exact
    // number is left open, as a refused edit may signal too.
    EXPECT_GT(changes, 0);
}

TEST(ActionTextCharacterLimitTest, CountsAndCutsUserPerceivedCharacters) {
    const QString accented = QStringLiteral("e\u0301");  // e and a combining accent: one character
    // The string has six UTF-16 units and five code points, but a reader sees three characters,
    // and that is the number that counts.
    EXPECT_EQ(actionTextCharacterCount(accented + accented + kAstral), 3);
    // The cut falls after the second accent, so no letter loses its combining mark.
    EXPECT_EQ(actionTextCutToCharacters(accented + accented + kAstral, 2), accented + accented);
    EXPECT_EQ(actionTextCutToCharacters(QStringLiteral("abc"), 3), QStringLiteral("abc"));

    QPlainTextEdit field;
    installActionTextCharacterLimit(&field, 5);
    field.insertPlainText(QStringLiteral("abc"));
    // Here the paste is cut rather than refused whole: three characters are present, the two
    // accented ones fill the limit of 5, and "xyz" is dropped.
    field.insertPlainText(accented + accented + QStringLiteral("xyz"));
    EXPECT_EQ(field.toPlainText(), QStringLiteral("abc") + accented + accented);
}

TEST(ActionRankTest, LettersColoursAndFieldTexts) {
    // The widgets are never shown; they only carry the locale from which the texts are chosen.
    QWidget english, simplified, traditional;
    english.setLocale(QLocale(QLocale::English));
    simplified.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    traditional.setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
    struct Case {
        std::optional<int> rank;
        const char *letter, *en, *zh, *tw;
    };
    // No rank gives the field's plain label. A rank outside 1 to 4 counts as set but has no
    // letter, so the pattern is filled with nothing and "Rank " keeps its trailing space.
    const Case cases[] = {
        {std::nullopt, "", "Rank", "评级", "評級"},
        {1, "S", "Rank S", "S级", "S級"},
        {2, "A", "Rank A", "A级", "A級"},
        {3, "B", "Rank B", "B级", "B級"},
        {4, "C", "Rank C", "C级", "C級"},
        {5, "", "Rank ", "级", "級"},
        {0, "", "Rank ", "级", "級"},
    };
    for (const Case& c : cases) {
        // Used only in failure messages, where -1 keeps "no rank" apart from rank 0.
        const int shown = c.rank.value_or(-1);
        EXPECT_EQ(ActionRank::letter(c.rank), QString::fromUtf8(c.letter)) << shown;
        EXPECT_EQ(ActionRank::fieldText(&english, c.rank), QString::fromUtf8(c.en)) << shown;
        EXPECT_EQ(ActionRank::fieldText(&simplified, c.rank), QString::fromUtf8(c.zh)) << shown;
        EXPECT_EQ(ActionRank::fieldText(&traditional, c.rank), QString::fromUtf8(c.tw)) << shown;
    }
    EXPECT_EQ(ActionRank::color(5), ActionRank::color(4));  // out of range is grey like C
    EXPECT_NE(ActionRank::color(1), ActionRank::color(2));
}

TEST(ActionRankPickerLayoutTest, SquaresStandInOneRowOnlyWhenFourFit) {
    struct Case {
        double screenWidth, textScale;
        int side, perRow, wrapWidth;
    };
    // The widths follow from a gap of 12 between squares: four of 70 need 280 + 36 = 316, two need
    // 140 + 12 = 152. The switch lies between 435 and 436. Larger text makes larger squares: four
    // of 72 still fit with 324, but four of 82 would need 364 and fall back to two rows of two
    // even on a screen 2000 wide.
    const Case cases[] = {
        {500, 1.0, 70, 4, 316}, {436, 1.0, 70, 4, 316},  {435, 1.0, 70, 2, 152},  {400, 1.0, 70, 2, 152},
        {60, 1.0, 70, 2, 152},  {2000, 1.5, 72, 4, 324}, {2000, 1.8, 82, 2, 176},
    };
    for (const Case& c : cases) {
        const ActionRankPickerLayout layout = ActionRankPickerLayout::compute(c.screenWidth, c.textScale);
        EXPECT_EQ(layout.side, c.side) << c.screenWidth << " x" << c.textScale;
        EXPECT_EQ(layout.perRow, c.perRow) << c.screenWidth << " x" << c.textScale;
        EXPECT_EQ(layout.wrapWidth(), c.wrapWidth) << c.screenWidth << " x" << c.textScale;
    }
}

TEST(ActionRankPickerTest, AnswersTheTappedSquareAndNothingWhenDismissed) {
    ThemedWindow window(AppThemePreset::classicLight, {400, 700});
    // runDialog passes the open route to the callback, which acts as the user, and then gives back
    // the dialog's answer.
    const auto picked = runDialog<int>(showActionRankPicker(&window.widget, 3), [](AppDialogRoute* route) {
        auto squares = route->findChildren<ActionRankSquare*>();
        ASSERT_EQ(squares.size(), 4);
        auto* current = route->findChild<ActionRankSquare*>(QStringLiteral("action-rank-3"));
        ASSERT_NE(current, nullptr);
        EXPECT_TRUE(current->current());
        // 400 wide: two rows of two.
        auto* first = route->findChild<ActionRankSquare*>(QStringLiteral("action-rank-1"));
        EXPECT_GT(current->y(), first->y());
        current->click();  // the current rank is answered again
    });
    // Tapping the rank that is already set is an answer like any other and must not look like a
    // dismissal.
    EXPECT_EQ(picked, std::optional(3));

    const auto none = runDialog<int>(showActionRankPicker(&window.widget, std::nullopt), [](AppDialogRoute* route) {
        for (auto* square : route->findChildren<ActionRankSquare*>()) {
            EXPECT_FALSE(square->current());
        }
        route->reject();
    });
    EXPECT_EQ(none, std::nullopt);
}

TEST(ActionRankSelectorTest, APickedRankReachesTheFormAndADisabledFieldOpensNothing) {
    ThemedWindow window(AppThemePreset::classicLight, {600, 700});
    std::optional<int> chosen;
    auto* selector = new ActionRankSelector(
        std::nullopt, [&](int rank) { chosen = rank; }, true, &window.widget);
    selector->show();
    // Queued before the click, so that it runs from the event loop once the picker is open.
    QTimer::singleShot(0, [] {
        if (AppDialogRoute* route = shownRoute()) {
            route->findChild<ActionRankSquare*>(QStringLiteral("action-rank-1"))->click();
        }
    });
    selector->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }, 3000));
    EXPECT_EQ(chosen, std::optional(1));

    auto* disabled = new ActionRankSelector(
        2, [&](int rank) { chosen = rank; }, false, &window.widget);
    disabled->show();
    disabled->click();
    // A picker opened by mistake would appear only once events are processed, so they are run
    // before the check.
    runPendingEvents();
    EXPECT_EQ(shownRoute(), nullptr);
}

}  // namespace
}  // namespace verdane::test
