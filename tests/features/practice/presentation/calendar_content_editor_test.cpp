/*
 * Checks the calendar content editor by its drawn rows, its item order and its save. Each test
 * places an editor over the same five items, gives it a save step that succeeds or throws as told,
 * and then reads back the order or state that follows. The ids are the digits 1 to 5 in their
 * given order, so an expected list reads directly as the permutation applied.
 */
#include "features/practice/presentation/pages/calendar_content_editor.h"
#include "tests/features/practice/presentation/practice_calendar_fixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace verdane::test {
namespace {

using CalendarContentEditorTest = PracticeCalendarTest;

std::vector<CalendarContentItem> fiveItems() {
    std::vector<CalendarContentItem> items;
    for (int i = 1; i <= 5; ++i) {
        items.push_back({QString::number(i), QStringLiteral("Item %1").arg(i)});
    }
    return items;
}

// A save step's outcome: done, or failed without an answer.
QCoro::Task<> contentSaveOutcome(bool answered) {
    // The exception is held in the returned task and surfaces where the task is awaited, not at
    // the call.
    if (!answered) {
        throw std::runtime_error("no answer");
    }
    co_return;
}

QStringList idsOf(const CalendarContentEditor* editor) {
    QStringList ids;
    for (const CalendarContentItem& item : editor->items()) {
        ids.push_back(item.id);
    }
    return ids;
}

TEST_F(CalendarContentEditorTest, PreviewRowsAreCardsThatMoveOnlyByTheirHandle) {
    auto* editor = place(new CalendarContentEditor(QStringLiteral("Plan"), fiveItems(),
                                                   [](QString, QStringList) { return contentSaveOutcome(true); }));
    viewsSettled();
    auto* list = editor->findChild<QListWidget*>(QStringLiteral("calendar-content-items"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 5);
    // The position stands in its own square, not in the name.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Item 1"));
    const QRect row = list->visualItemRect(list->item(1));
    EXPECT_GE(row.height(), 56);
    const QImage drawn = list->viewport()->grab().toImage();
    const qreal ratio = drawn.devicePixelRatio();
    // The grabbed image is in device pixels, so the logical offsets are multiplied by the ratio.
    // The point lies 16 pixels in from the left and 12 above the middle of the row.
    const QColor badge = drawn.pixelColor(int((row.left() + 16) * ratio), int((row.center().y() - 12) * ratio));
    const QColor tint = AppTheme::of(editor)->scheme.primaryContainer;
    // The differences of the three channels are summed, so 24 allows about 8 per channel for
    // blending and rounding.
    EXPECT_LT(std::abs(badge.red() - tint.red()) + std::abs(badge.green() - tint.green()) +
                  std::abs(badge.blue() - tint.blue()),
              24)
        << badge.name().toStdString();

    const auto pressAt = [&](QPoint at) {
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        // Read while the button is still down, since the place of the press decides whether the
        // list may drag.
        const bool draggable = list->dragEnabled();
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        return draggable;
    };
    EXPECT_FALSE(pressAt(QPoint(row.left() + 80, row.center().y()))) << "a press on the name";
    EXPECT_TRUE(pressAt(QPoint(row.right() - 28, row.center().y()))) << "a press on the handle";
}

TEST_F(CalendarContentEditorTest, OrdersStartFromTheGivenOneAndABadStepBlocksTheSave) {
    auto* editor = place(new CalendarContentEditor(QStringLiteral("Plan"), fiveItems(),
                                                   [](QString, QStringList) { return contentSaveOutcome(true); }));
    viewsSettled();
    EXPECT_EQ(editor->order(), PracticeContentOrder::original);
    editor->arrange(PracticeContentOrder::fixedStep);
    // A step of 2 over five items visits the positions 0, 2, 4, then 6 mod 5 = 1 and 3, which
    // gives 1 3 5 2 4.
    EXPECT_EQ(idsOf(editor), (QStringList{"1", "3", "5", "2", "4"}));
    viewsSettled();
    auto* step = editor->findChild<QLineEdit*>(QStringLiteral("calendar-order-step"));
    // Zero, a negative number, one more than a 32-bit int holds, and a word. Each blocks the save
    // and leaves the last good order in place.
    for (const char* bad : {"0", "-3", "2147483648", "two"}) {
        step->setText(QString::fromLatin1(bad));
        editor->arrange(PracticeContentOrder::fixedStep);
        EXPECT_FALSE(editor->canSave()) << bad;
        EXPECT_EQ(idsOf(editor), (QStringList{"1", "3", "5", "2", "4"})) << bad;
    }
    // A step larger than the list is valid and wraps: 7 mod 5 = 2, hence the same order as before.
    step->setText(QStringLiteral("7"));
    editor->arrange(PracticeContentOrder::fixedStep);
    EXPECT_EQ(idsOf(editor), (QStringList{"1", "3", "5", "2", "4"}));
    // The target counts positions with the dragged item still in its place: item 1 goes before
    // position 3, which holds 2, and so ends at index 2.
    editor->drag(0, 3);
    EXPECT_EQ(editor->order(), PracticeContentOrder::manual);
    EXPECT_EQ(idsOf(editor), (QStringList{"3", "5", "1", "2", "4"}));
    editor->arrange(PracticeContentOrder::original);
    EXPECT_EQ(idsOf(editor), (QStringList{"1", "2", "3", "4", "5"}));
    // A name of nothing but spaces counts as empty.
    editor->findChild<QLineEdit*>(QStringLiteral("calendar-content-name"))->setText(QStringLiteral("   "));
    EXPECT_FALSE(editor->canSave());
}

TEST_F(CalendarContentEditorTest, AnUnconfirmedSaveLocksTheContentAndRetriesTheSame) {
    serveCalendar({{"enabled", true}});
    std::vector<std::pair<QString, QStringList>> calls;
    // Captured by reference and read at each save, so setting it later turns the same save step
    // from failing to succeeding.
    bool answer = false;
    auto* editor = place(new CalendarContentEditor(
        QStringLiteral(" Plan "), fiveItems(), [&](QString name, QStringList ids) {
            calls.emplace_back(name, ids);
            return contentSaveOutcome(answer);
        }));
    viewsSettled();
    editor->arrange(PracticeContentOrder::random);
    // The shuffled order cannot be known ahead, so it is read back here and used as the expected
    // one below.
    const QStringList order = idsOf(editor);
    await(editor->save());
    EXPECT_TRUE(editor->unconfirmed());
    EXPECT_EQ(editor->errorText(), QStringLiteral("暂时无法确认保存结果。内容已保留，重试不会重复添加。"));
    // After an open outcome a new arrangement is ignored, because the retry has to repeat the
    // content that may already be stored.
    editor->arrange(PracticeContentOrder::original);
    EXPECT_EQ(idsOf(editor), order);
    viewsSettled();
    EXPECT_EQ(editor->findChild<QPushButton*>(QStringLiteral("calendar-content-confirm"))->text(), QStringLiteral("重试"));
    answer = true;
    QPointer<CalendarContentEditor> guard(editor);
    await(editor->save());
    ASSERT_EQ(calls.size(), 2u);
    // The retry passes the same name and ids as the first try, and the name arrives without its
    // outer spaces.
    EXPECT_EQ(calls[0], calls[1]);
    EXPECT_EQ(calls[0].first, QStringLiteral("Plan"));
}

}  // namespace
}  // namespace verdane::test
