// Texts of the goals views are shown whole: the empty page's hint wraps onto
// as many lines as it needs, and the form's description field grows with the
// lines its text wraps onto.
#include "features/goals/presentation/pages/goals_page.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"
#include "tests/features/goals/presentation/goal_views_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class GoalTextsFitTest : public GoalViewsTest {};

TEST_F(GoalTextsFitTest, TheEmptyPagesHintTakesTheLinesItWrapsOnto) {
    seedGoals({});
    for (const int width : {320, 500, 900}) {
        SCOPED_TRACE(width);
        QWidget* host = window(AppThemePreset::classicLight, {width, 700});
        host->setLocale(QLocale(QLocale::English));
        auto* page = new GoalsPage(*container_, nullptr, [] { return QDateTime(QDate(2026, 3, 5), QTime(12, 0)); });
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        ASSERT_TRUE(goalsLoaded());
        // The page builds its body again once placed: look the hint up each time.
        const auto shownHint = [&] {
            auto* hint = find<QLabel>(page, QStringLiteral("goals-empty-hint"));
            return hint && hint->isVisible() && hint->width() > 0 ? hint : nullptr;
        };
        ASSERT_TRUE(spinUntil([&] { return shownHint() != nullptr; }));
        QTest::qWait(0);
        QLabel* hint = shownHint();
        ASSERT_NE(hint, nullptr);
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << hint->text().toStdString();
        EXPECT_GE(hint->width(), std::min(hint->sizeHint().width(), width - 64));
    }
}

TEST(GoalFormTextFieldFitTest, TheDescriptionGrowsWithItsWrappedLinesUpToItsLimit) {
    ThemedWindow window(AppThemePreset::classicLight, {420, 400});
    auto* field = new GoalFormTextField({.label = QStringLiteral("Description"), .counterLimit = 100, .maxLines = 3},
                                        &window.widget);
    field->setGeometry(10, 10, 400, 200);
    field->show();
    QPlainTextEdit* edit = field->plainTextEdit();
    ASSERT_NE(edit, nullptr);
    const int oneLine = edit->height();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Read one chapter of a good book every evening before sleeping, and "
                                          "write two lines about it"));
    QTest::qWait(0);
    EXPECT_GT(edit->height(), oneLine);
    // Everything typed is in view: nothing is left to scroll to.
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->verticalScrollBar()->maximum() == 0; }, 1000))
        << edit->document()->documentLayout()->documentSize().height() << " lines, viewport "
        << edit->viewport()->height();

    // Past its three lines the field stops growing and scrolls.
    edit->insertPlainText(QStringLiteral("\nmore\nand more\nstill more"));
    QTest::qWait(0);
    const int most = edit->height();
    edit->insertPlainText(QStringLiteral("\nthe end"));
    QTest::qWait(0);
    EXPECT_EQ(edit->height(), most);
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->verticalScrollBar()->maximum() > 0; }, 1000));
}

}  // namespace
}  // namespace verdane::test
