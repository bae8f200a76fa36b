// The goal forms' edit filters, the card's deadline texts for a given now and
// the timeline's de-crowded markers.
#include "core/localization/feature_text.h"
#include "core/localization/topic_texts.h"
#include "features/goals/presentation/widgets/goal_deadline_progress.h"
#include "features/goals/presentation/widgets/goal_failure_text.h"
#include "features/goals/presentation/widgets/goal_input_formatters.h"
#include "features/goals/presentation/widgets/goal_timeline_markers.h"
#include "tests/support/l10n_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// U+1F600 (an emoji) and U+20000 (a CJK ideograph, no emoji): two UTF-16 units each.
const QString kGrin = QString::fromUcs4(U"\U0001F600");
const QString kAstralIdeograph = QString::fromUcs4(U"\U00020000");

// Checks the three accept rules on whole texts, without a widget: 50 units for a goal name, 100
// for a description and 30 for a custom seed name, each limit included.
TEST(GoalInputFormattersTest, CountUtf16UnitsAndRefuseEmojiOnlyInDescriptions) {
    struct Case {
        const char* what;
        std::function<bool(const QString&)> accepts;
        QString text;
        bool accepted;
    };
    // The rules are held as plain function pointers, so one table can run all three through the
    // same std::function member.
    const auto name = &GoalNameInputFormatter::accepts;
    const auto description = &GoalDescriptionInputFormatter::accepts;
    const auto seed = &CustomSeedNameInputFormatter::accepts;
    // Lengths count UTF-16 units, not visible characters. 48 letters plus the ideograph make 48 +
    // 2 = 50 and pass as a name; 49 letters plus it are 50 characters but 51 units and fail. The
    // description cases also keep the emoji rule apart from surrogate pairs: the two-unit
    // ideograph is accepted, while U+2705, a single unit, is refused.
    const Case cases[] = {
        {"name at the limit", name, QString(50, u'a'), true},
        {"name one unit past", name, QString(51, u'a'), false},
        {"name with an astral character at the limit", name, QString(48, u'a') + kAstralIdeograph, true},
        {"name whose astral character ends one unit past", name, QString(49, u'a') + kAstralIdeograph, false},
        {"name with an emoji", name, QStringLiteral("Run ") + kGrin, true},
        {"description at the limit", description, QString(100, u'b'), true},
        {"description one unit past", description, QString(101, u'b'), false},
        {"description with an astral ideograph", description, QString(98, u'b') + kAstralIdeograph, true},
        {"description one unit past by an astral ideograph", description, QString(99, u'b') + kAstralIdeograph, false},
        {"description with an emoji", description, QStringLiteral("ok ") + kGrin, false},
        {"description with a dingbat emoji", description, QString(QChar(0x2705)), false},
        {"empty description", description, QString(), true},
        {"seed name at the limit", seed, QString(30, u'c'), true},
        {"seed name one unit past", seed, QString(31, u'c'), false},
        {"seed name one unit past by an astral character", seed, QString(29, u'c') + kGrin, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.accepts(c.text), c.accepted) << c.what;
    }
}

// The filter judges the text an edit would lead to and takes the edit whole or not at all.
TEST(GoalInputFormattersTest, FieldsRefuseAWholeEditPastTheLimitAndKeepTheirText) {
    QLineEdit name;
    GoalNameInputFormatter::apply(&name);
    name.show();
    QTest::keyClicks(&name, QString(50, u'n'));
    QTest::keyClick(&name, Qt::Key_X);
    EXPECT_EQ(name.text(), QString(50, u'n'));

    // A paste that would end past the limit is refused whole, not cut.
    QLineEdit seed;
    CustomSeedNameInputFormatter::apply(&seed);
    seed.show();
    // 20 units are in place, so pasting 11 would give 31 and is refused with nothing inserted,
    // while pasting 10 lands exactly on 30 and is taken.
    seed.insert(QString(20, u's'));
    QApplication::clipboard()->setText(QString(11, u'p'));
    seed.paste();
    EXPECT_EQ(seed.text(), QString(20, u's'));
    QApplication::clipboard()->setText(QString(10, u'p'));
    seed.paste();
    EXPECT_EQ(seed.text(), QString(20, u's') + QString(10, u'p'));

    // A stored name past the limit opens as it is; deleting one character
    // still breaks the limit and is refused, removing a selection at once passes.
    QLineEdit stored;
    // The long text is set before the filter is applied, so the filter finds it already in the
    // field.
    stored.setText(QString(55, u'z'));
    GoalNameInputFormatter::apply(&stored);
    stored.show();
    // Backspace would leave 54 units, still over 50, so it is refused. Deleting ten selected
    // characters leaves 45 and passes.
    QTest::keyClick(&stored, Qt::Key_Backspace);
    EXPECT_EQ(stored.text().size(), 55);
    stored.setSelection(0, 10);
    QTest::keyClick(&stored, Qt::Key_Delete);
    EXPECT_EQ(stored.text().size(), 45);
}

// A plain text editor reports a change after it has happened, so a refused edit has to be taken
// back. This test checks that the taking back leaves the old text and cursor and stays hidden from
// whoever listens later.
TEST(GoalInputFormattersTest, DescriptionFieldTakesBackRefusedEditsBeforeOtherListenersSeeThem) {
    QPlainTextEdit field;
    field.setPlainText(QStringLiteral("calm"));
    // Applied before the listener below is connected. Qt calls directly connected slots in the
    // order of connection, so the filter gets its turn first; the other way round the listener
    // could see the refused text.
    GoalDescriptionInputFormatter::apply(&field);
    QStringList seen;
    QObject::connect(&field, &QPlainTextEdit::textChanged, [&] { seen << field.toPlainText(); });
    field.show();
    field.moveCursor(QTextCursor::End);

    field.insertPlainText(kGrin);
    EXPECT_EQ(field.toPlainText(), QStringLiteral("calm"));
    // Restoring the text must also restore the cursor, here to position 4, right behind "calm". At
    // position 0 the next typed letter would land in front of the text.
    EXPECT_EQ(field.textCursor().position(), 4);
    // 4 + 97 = 101 units is one too many and is taken back; 4 + 96 = 100 just fits, after which a
    // single further key is refused.
    field.insertPlainText(QString(97, u'd'));
    EXPECT_EQ(field.toPlainText(), QStringLiteral("calm"));
    field.insertPlainText(QString(96, u'd'));
    EXPECT_EQ(field.toPlainText().size(), 100);
    QTest::keyClick(&field, Qt::Key_E);
    EXPECT_EQ(field.toPlainText().size(), 100);
    // Goes through every text the listener read, in the middle of an edit as well as after it, and
    // each must be one the rule accepts.
    for (const QString& text : seen) {
        EXPECT_TRUE(GoalDescriptionInputFormatter::accepts(text)) << text.toStdString();
    }
}

TEST(GoalDeadlineProgressTest, RemainingDaysAndOverdueFollowTheGivenNow) {
    const QDateTime created(QDate(2026, 3, 1), QTime(9, 0));
    const QDateTime deadline(QDate(2026, 3, 10), QTime(0, 0));
    struct Case {
        const char* what;
        QDateTime now;
        bool overdue;
        qint64 days;
        QString english, simplified, traditional;
    };
    // Days are whole days of 24 hours with the rest dropped: 30 hours give 1, 49 hours give 2 and
    // 2 hours give 0. The deadline itself is not yet overdue, one second later is, and its day
    // count stays 0 instead of going negative. The texts also cover the English singular, used for
    // 1 but not for 0.
    const Case cases[] = {
        {"30 hours before", deadline.addSecs(-30 * 3600), false, 1, "1 day left", "剩余 1 天", "剩餘 1 天"},
        {"2 hours before", deadline.addSecs(-2 * 3600), false, 0, "0 days left", "剩余 0 天", "剩餘 0 天"},
        {"49 hours before", deadline.addSecs(-49 * 3600), false, 2, "2 days left", "剩余 2 天", "剩餘 2 天"},
        {"at the deadline", deadline, false, 0, "0 days left", "剩余 0 天", "剩餘 0 天"},
        {"one second after", deadline.addSecs(1), true, 0, "0 days left", "剩余 0 天", "剩餘 0 天"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(goalIsOverdue(deadline, c.now), c.overdue) << c.what;
        EXPECT_EQ(goalRemainingDays(deadline, c.now), c.days) << c.what;
        EXPECT_EQ(goalRemainingDaysText(english(), c.days), c.english) << c.what;
        EXPECT_EQ(goalRemainingDaysText(simplified(), c.days), c.simplified) << c.what;
        EXPECT_EQ(goalRemainingDaysText(traditional(), c.days), c.traditional) << c.what;
    }
    EXPECT_EQ(goalOverdueText(english()), QStringLiteral("Overdue"));
    EXPECT_EQ(goalOverdueText(traditional()), QStringLiteral("已逾期"));
    // Only the prefix is compared, so the check does not depend on how the date after it is
    // written.
    EXPECT_TRUE(goalDeadlineLabel(english(), deadline).startsWith(QStringLiteral("Deadline: ")));
    EXPECT_TRUE(goalDeadlineLabel(simplified(), deadline).startsWith(QStringLiteral("截止日期: ")));
    EXPECT_EQ(goalNoDeadlineText(traditional()), QStringLiteral("未設定截止時間"));
}

TEST(GoalDeadlineProgressTest, BarsAndRatiosClampAndFillForEmptySpans) {
    const QDateTime created(QDate(2026, 3, 1), QTime(0, 0));
    // Four of ten days have passed, so the bar stands at 0.4. A now before the creation gives 0
    // and one past the deadline gives 1, never a value outside that range.
    EXPECT_DOUBLE_EQ(goalCardProgressValue(created, created.addDays(10), created.addDays(4)), 0.4);
    EXPECT_DOUBLE_EQ(goalCardProgressValue(created, created.addDays(10), created.addDays(-1)), 0.0);
    EXPECT_DOUBLE_EQ(goalCardProgressValue(created, created.addDays(10), created.addDays(20)), 1.0);
    // With no time between creation and deadline there is nothing to divide by, and the bar is
    // full even for a now before the creation. A deadline before the creation fills it too.
    EXPECT_DOUBLE_EQ(goalCardProgressValue(created, created, created.addDays(-1)), 1.0);
    EXPECT_DOUBLE_EQ(goalCardProgressValue(created, created.addDays(-2), created), 1.0);

    EXPECT_DOUBLE_EQ(goalTimelineRatio(5, 10), 0.5);
    EXPECT_DOUBLE_EQ(goalTimelineRatio(0, 0), 1.0);    // not a number
    EXPECT_DOUBLE_EQ(goalTimelineRatio(3, 0), 1.0);    // zero span once time has passed
    // Here the timeline differs from the card: 3 / -10 is negative and clamps to 0, where the
    // card's bar for a deadline before the creation is full.
    EXPECT_DOUBLE_EQ(goalTimelineRatio(3, -10), 0.0);  // deadline before creation
    EXPECT_DOUBLE_EQ(goalTimelineRatio(-3, 10), 0.0);
}

// Takes the label first for readable tables and puts the values into the order TimeMarkerData
// wants. The colour is the same for each marker, as no case compares it.
TimeMarkerData marker(const char* label, double position, bool below, int priority) {
    return TimeMarkerData{position, below, QColor(Qt::black), QString::fromUtf8(label), priority};
}

TEST(GoalTimelineMarkersTest, CrowdedMarkersGiveWayByPriorityOrMeetAtTheirMidpoint) {
    struct Case {
        const char* what;
        std::vector<TimeMarkerData> candidates;
        std::vector<std::pair<QString, double>> kept;
    };
    // On the same side of the track, markers 3 apart are too close and the higher priority number
    // stays, while 5 apart both stay. On opposite sides neither is dropped: at 4 and 6 both move
    // to 5, and 3 apart they are left alone. In the last case 10 and 8 meet at 9, the start gives
    // way to the milestone on its side, and 9 and 11 then meet at 10; without the first move it
    // would be 10.5.
    const Case cases[] = {
        {"apart markers all stay",
         {marker("start", 4, true, 1), marker("now", 100, false, 3), marker("deadline", 396, true, 2)},
         {{"start", 4}, {"now", 100}, {"deadline", 396}}},
        {"a milestone at the start replaces the start below the track",
         {marker("start", 4, true, 1), marker("deadline", 396, true, 2), marker("milestone", 4, true, 3)},
         {{"milestone", 4}, {"deadline", 396}}},
        {"a lower priority on the same side is dropped",
         {marker("done", 200, false, 4), marker("now", 203, false, 3)},
         {{"done", 200}}},
        {"same side 5 apart both stay", {marker("a", 10, true, 1), marker("b", 15, true, 3)}, {{"a", 10}, {"b", 15}}},
        {"opposite sides 2 apart meet at the midpoint",
         {marker("start", 4, true, 1), marker("now", 6, false, 3)},
         {{"start", 5}, {"now", 5}}},
        {"opposite sides 3 apart stay where they are",
         {marker("start", 4, true, 1), marker("now", 7, false, 3)},
         {{"start", 4}, {"now", 7}}},
        {"a moved marker then gives way on its own side",
         {marker("now", 10, false, 3), marker("start", 8, true, 1), marker("milestone", 11, true, 3)},
         {{"now", 10}, {"milestone", 10}}},
    };
    for (const Case& c : cases) {
        const std::vector<TimeMarkerData> kept = decrowdTimeMarkers(c.candidates);
        // Stops on a wrong count, since the loop reads the expected list by the same index.
        ASSERT_EQ(kept.size(), c.kept.size()) << c.what;
        for (size_t i = 0; i < kept.size(); ++i) {
            // The order counts as well: the milestone that replaces the start comes last among the
            // candidates but is expected ahead of the deadline.
            EXPECT_EQ(kept[i].label, c.kept[i].first) << c.what;
            EXPECT_DOUBLE_EQ(kept[i].position, c.kept[i].second) << c.what;
        }
    }
}

TEST(GoalTimelineMarkersTest, LabelsAreCutAndPlacedInsideTheBox) {
    // Ten characters are shown whole; from the eleventh on, the first ten stay and three dots
    // follow.
    EXPECT_EQ(milestoneMarkerText(QStringLiteral("0123456789")), QStringLiteral("0123456789"));
    EXPECT_EQ(milestoneMarkerText(QStringLiteral("0123456789A")), QStringLiteral("0123456789..."));

    // The label width is the text width rounded up plus 8: 50.2 becomes 51 + 8 = 59. The triangle
    // starts 4 left of the position, here at 0. Centred, the label would start at 4 - 29.5, so it
    // is held at the left edge.
    const TimeMarkerPlacement atStart = placeTimeMarker(4, 50.2, 400);
    EXPECT_DOUBLE_EQ(atStart.triangleLeft, 0);
    EXPECT_DOUBLE_EQ(atStart.labelWidth, 59);
    EXPECT_DOUBLE_EQ(atStart.labelLeft, 0);
    // The triangle would start at 394 but is held at 392, 8 short of the box's end. The label is
    // 40 + 8 = 48 wide and ends flush with the box: 400 - 48 = 352.
    const TimeMarkerPlacement atEnd = placeTimeMarker(398, 40, 400);
    EXPECT_DOUBLE_EQ(atEnd.triangleLeft, 392);
    EXPECT_DOUBLE_EQ(atEnd.labelLeft, 352);
    // Away from the edges nothing is held back: 200 - 4 = 196 for the triangle and 200 - 24 = 176
    // for the label.
    const TimeMarkerPlacement middle = placeTimeMarker(200, 40, 400);
    EXPECT_DOUBLE_EQ(middle.triangleLeft, 196);
    EXPECT_DOUBLE_EQ(middle.labelLeft, 176);
    // A label wider than the box is cut down to the box's 400 and starts at 0, so its left edge
    // cannot go negative.
    const TimeMarkerPlacement tooWide = placeTimeMarker(50, 900, 400);
    EXPECT_DOUBLE_EQ(tooWide.labelWidth, 400);
    EXPECT_DOUBLE_EQ(tooWide.labelLeft, 0);
}

TEST(GoalFailureTextTest, InternalFailureTextsNeverReachTheUser) {
    const QString generic = featureText(english(), QStringLiteral("操作失败，请重试"));
    struct Case {
        const char* what;
        ErrorObject error;
        QString shown;
    };
    // Known message keys are turned into their own texts. A failure's text form, a program error
    // and an empty text all end in the generic message, and an ordinary message passes through
    // unchanged.
    const Case cases[] = {
        {"a failed load", Failure(ServerFailure{QStringLiteral("goalRefreshFailed"), std::nullopt}),
         v149Text(english(), QStringLiteral("goalRefreshFailed"))},
        {"a changed snapshot", Failure(ServerFailure{QStringLiteral("goalSnapshotChanged"), std::nullopt}),
         v149Text(english(), QStringLiteral("goalSnapshotChanged"))},
        {"an operation that kept the text form of an unexpected failure",
         Failure(ServerFailure{QStringLiteral("Failure.unexpectedFailure(message: goalRefreshFailed, exception: null)"),
                               std::nullopt}),
         generic},
        {"nested failures around a service message",
         QString(QStringLiteral("Failure.serverFailure(message: Failure.cacheFailure(message: 操作失败，请重试), "
                                "code: null)")),
         generic},
        {"a program's state error", QString(QStringLiteral("Bad state: no element")), generic},
        {"nothing at all", QString(), generic},
        {"a user-facing message as it is", QString(QStringLiteral("Name taken")), QStringLiteral("Name taken")},
    };
    for (const Case& c : cases) {
        const QString shown = goalErrorText(english(), c.error);
        EXPECT_EQ(shown, c.shown) << c.what;
        // Asked of each case apart from the exact text, so a wrapper that slips through is
        // reported as such.
        EXPECT_FALSE(shown.contains(QStringLiteral("Failure."))) << c.what;
    }
    // The unwrapping goes down to the innermost message and drops the outer code, but keeps a
    // comma that belongs to the message: "a, b" must not be cut to "a".
    EXPECT_EQ(goalInnermostFailureMessage(
                  QStringLiteral("Failure.serverFailure(message: Failure.networkFailure(message: a, b), code: X)")),
              QStringLiteral("a, b"));
    // A failure value handed to a form reads the same as the value itself.
    const Failure failure = ServerFailure{QStringLiteral("goalRefreshFailed"), std::nullopt};
    EXPECT_EQ(goalErrorText(english(), goalFailureErrorOf(failure)), goalErrorText(english(), failure));
}

}  // namespace
}  // namespace verdane::test
