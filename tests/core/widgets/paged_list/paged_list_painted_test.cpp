// The painted rows of a paged list: no widget per item row, every row as high
// as its painter says at the list's width (again after the width, the item or
// the owner's look of the row changed), painted where the view placed it, and
// clicks and keys reaching the owner for exactly the row they were meant for,
// or for the painted control (target) of the row they were made on.
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/paged_list/paged_list_delegate.h"
#include "tests/support/async.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QListView>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace verdane::test {
namespace {

// The comparison covers the colour as well, so a reload that just recolours a row, as r3 in the
// height test, yields an unequal value.
struct Row {
    QString id;
    int lines = 1;  // the row is 20 pixels a line, one more line when narrower than 300
    QColor color;
    bool operator==(const Row&) const = default;
};

using Rows = AppPagedList<Row>;

// The point is relative to the row's top left corner and is absent when a key activated the row.
struct Activation {
    QString id;
    std::optional<QPoint> at;
};

// Takes the rows by value, so the coroutine frame holds its own copy and later edits to the
// caller's list cannot reach a page being loaded.
QCoro::Task<AppListPage<Row>> rowsPage(QList<Row> rows) { co_return AppListPage<Row>{.items = rows, .isLast = true}; }

// Steps of 37 degrees share no factor with 360, so the 30 rows get 30 different hues: index 0
// gives 0, 1 gives 37 and 10 gives 370 % 360 = 10.
QColor shade(int index) { return QColor::fromHsv((index * 37) % 360, 200, 220); }

// Differs from the -1 that a TargetActivation starts with, so an id that was not filled in cannot
// match.
constexpr int kMenuTarget = 7;
const QString kDisabledMenuRow = QStringLiteral("r6");

// Every row's menu button: the 40 pixels at its right end, disabled on one row.
QRect menuRect(const QRect& row) { return QRect(row.right() - 39, row.top(), 40, row.height()); }

// The painter callbacks built in params() write what they see into the members below. A test sends
// input or forces a repaint, then reads those records, clearing them first where earlier input or
// paints would blur the result.
class PagedListPaintedTest : public ::testing::Test {
public:
    void SetUp() override {
        // Line counts cycle through 1, 2 and 3, so r0, r1 and r2 are 20, 40 and 60 pixels high in
        // a wide list. Thirty rows make 1200 pixels, well beyond the 480 of the window.
        for (int i = 0; i < 30; ++i) {
            rows.append({QStringLiteral("r%1").arg(i), 1 + i % 3, shade(i)});
        }
        root.resize(400, 480);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        // Must exist before params() is called below, because params() hands this pointer to the
        // list as its header.
        header = new QLabel(QStringLiteral("Header"));
        header->setFixedHeight(30);
        list = new Rows(params());
        layout->addWidget(list);
        tester = std::make_unique<QAbstractItemModelTester>(list->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        // Waits for the count as well as for completion, since the tests index rows up to r29.
        ASSERT_TRUE(spinUntil([&] { return list->complete() && list->model()->itemCount() == rows.size(); }));
        // Runs the work queued by the load before a test reads any geometry.
        QCoreApplication::processEvents();
    }

    // Builds a full set of parameters on each call, so a test can alter its own copy and pass it
    // to setParams. The callbacks capture the fixture and must not outlive it.
    Rows::Params params() {
        Rows::Params p;
        p.query = Json{{"rows", "all"}};
        // Ignores the page number because the first page is already the last. It reads the member
        // at the time of the call, which is how a refresh sees rows a test has edited.
        p.loadPage = [this](int) { return rowsPage(rows); };
        p.itemKey = [](const Row& row) { return row.id; };
        p.headers = {header};
        p.padding = {};
        p.itemPainter = {
            .height = [this](const Row& row, int width, const QWidget*) { return heightOf(row, width); },
            .paint = [this](QPainter& painter, const Row& row,
                            const PagedListRowState& state) {
                // Fills the whole place of the row, menu included, so the pixel at its centre has
                // the row's colour.
                painter.fillRect(state.rect, row.color);
                ++paints[row.id];
                if (state.pressed) {
                    pressedPaints.append(row.id);
                }
                // Kept apart from the pressed rows above, because a press on the target must not
                // count as a press on the row.
                if (state.pressedTarget == kMenuTarget) {
                    pressedTargetPaints.append(row.id);
                }
                if (state.hoveredTarget == kMenuTarget) {
                    hoveredTargetPaints.append(row.id);
                }
            },
            .activate = [this](const Row& row, std::optional<QPoint> at) { activations.push_back({row.id, at}); },
            .targets =
                [](const Row& row, const QRect& place, const QWidget*) {
                    // The place passed in lies in viewport coordinates, so the target's rectangle
                    // does too. Row r6 gets the same target, but disabled.
                    return QList<PagedListRowTarget>{{.id = kMenuTarget,
                                                      .rect = menuRect(place),
                                                      .toolTip = QStringLiteral("More of ") + row.id,
                                                      .enabled = row.id != kDisabledMenuRow,
                                                      .menu = true}};
                },
            .activateTarget =
                [this](const Row& row, const PagedListRowTarget& target) {
                    targetActivations.push_back({row.id, target.id, target.rect});
                }};
        return p;
    }

    // Serves both as the painter's height and as the expected one, so the tests check that the
    // list asks again at the right moments. Row r1 with its two lines is 40 high at width 400, 60
    // at 260, and 65 when opened in a wide list.
    int heightOf(const Row& row, int width) const {
        const int extra = opened.contains(row.id) ? 25 : 0;
        return 20 * (row.lines + (width < 300 ? 1 : 0)) + extra;
    }

    // Gives -1 for an id that the list does not hold.
    int position(const QString& id) const { return int(list->model()->keys().indexOf(id)); }
    QWidget* viewport() const { return list->listView()->viewport(); }

    // Every item row lies right below the one before it and is as high as its painter says.
    void expectRowsFit(const std::string& name) const {
        const int width = viewport()->width();
        // Row 0 is the header, so the first item must begin right under its last pixel.
        int top = list->listView()->visualRect(list->model()->index(0)).bottom() + 1;
        for (int i = 0; i < list->model()->itemCount(); ++i) {
            const QRect place = list->itemRect(i);
            const Row& row = list->item(i);
            EXPECT_EQ(place.height(), heightOf(row, width)) << name << " " << row.id.toStdString();
            EXPECT_EQ(place.top(), top) << name << " " << row.id.toStdString();
            top = place.bottom() + 1;
        }
    }

    QList<Row> rows;
    // This state is no part of the Row value, so comparing items cannot reveal a change here; the
    // test has to call itemLookChanged.
    std::set<QString> opened;
    std::map<QString, int> paints;
    QStringList pressedPaints;
    std::vector<Activation> activations;
    // Unlike the point of an Activation, the rectangle here is in viewport coordinates.
    struct TargetActivation {
        QString id;
        int target = -1;
        QRect rect;
    };
    std::vector<TargetActivation> targetActivations;
    QStringList pressedTargetPaints;
    QStringList hoveredTargetPaints;
    // Owns the list through its layout. Being declared after the records above, it is destroyed
    // before them, so the list's callbacks do not outlive what they write to.
    QWidget root;
    QLabel* header = nullptr;
    Rows* list = nullptr;
    // Declared last and therefore destroyed first, while the model it watches still exists.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(PagedListPaintedTest, ItemRowsHaveNoWidgetsAndArePaintedWhereTheyLie) {
    EXPECT_EQ(list->builtItemCount(), 0);
    EXPECT_EQ(list->itemWidget(0), nullptr);
    EXPECT_TRUE(header->isVisible()) << "header rows keep their widgets";
    expectRowsFit("loaded");
    const QImage shown = viewport()->grab().toImage();
    int checked = 0;
    for (int i = 0; i < list->model()->itemCount(); ++i) {
        const QRect place = list->itemRect(i);
        // Stops at the first row that reaches past the image, where there is no pixel left to
        // read.
        if (place.bottom() >= shown.height()) {
            break;
        }
        // Compares rgb() because QColor's equality also compares the colour model, and shade()
        // builds HSV colours while the image returns RGB ones.
        EXPECT_EQ(shown.pixelColor(place.center()).rgb(), list->item(i).color.rgb()) << list->item(i).id.toStdString();
        ++checked;
    }
    // Keeps the loop from passing without having checked anything. The header and the first five
    // rows need just 30 + 20 + 40 + 60 + 20 + 40 = 210 pixels.
    EXPECT_GE(checked, 5);
    // With 1140 pixels of rows and the header above it, r29 starts more than two window heights
    // down.
    EXPECT_EQ(paints.count(QStringLiteral("r29")), 0u) << "rows far below the viewport are not painted";
}

TEST_F(PagedListPaintedTest, RowsTakeThePaintersHeightAfterEveryChange) {
    struct Case {
        std::string name;
        std::function<void(PagedListPaintedTest&)> change;
    };
    // The cases run in this order on one list and build on each other: the second undoes the
    // narrow width of the first, the fourth closes the row the third opened, and the edits of the
    // reload stay for the last.
    const std::vector<Case> cases = {
        {"the list narrows", [](PagedListPaintedTest& t) { t.root.resize(260, 480); }},
        {"the list widens again", [](PagedListPaintedTest& t) { t.root.resize(420, 480); }},
        {"the owner opens a row",
         [](PagedListPaintedTest& t) {
             t.opened.insert(QStringLiteral("r1"));
             // The item is unchanged and just the opened set differs, so without this call the
             // list would have no reason to measure r1 again. It goes from 40 to 65 pixels.
             t.list->itemLookChanged(t.position(QStringLiteral("r1")));
         }},
        {"the owner closes it again",
         [](PagedListPaintedTest& t) {
             t.opened.clear();
             t.list->itemLookChanged(t.position(QStringLiteral("r1")));
         }},
        {"a reload gives an item more lines",
         [](PagedListPaintedTest& t) {
             // Row r2 goes from 3 to 5 lines, 60 to 100 pixels, while r3 takes a new colour at an
             // unchanged height.
             t.rows[2].lines = 5;
             t.rows[3].color = Qt::black;
             await(t.list->refresh());
         }},
        {"the font grows",
         [](PagedListPaintedTest& t) {
             QFont font = t.list->listView()->font();
             // heightOf ignores the font, so the rows must come out of this change with the same
             // heights as before.
             font.setPointSize(font.pointSize() + 4);
             t.list->listView()->setFont(font);
         }},
    };
    for (const Case& c : cases) {
        c.change(*this);
        // Row r1 is the one opened and closed, and r2 the one given more lines. The width is read
        // again in each round, because a resize may not have reached the viewport yet.
        ASSERT_TRUE(spinUntil([&] {
            QCoreApplication::processEvents();
            return list->itemRect(2).height() == heightOf(list->item(2), viewport()->width()) &&
                   list->itemRect(1).height() == heightOf(list->item(1), viewport()->width());
        })) << c.name;
        expectRowsFit(c.name);
    }
    EXPECT_EQ(list->item(3).color, QColor(Qt::black)) << "the reload took the new value";
}

TEST_F(PagedListPaintedTest, ClicksAndKeysActivateTheRowTheyWereMeantFor) {
    // Looks the row up when the input runs and not when the case table is built.
    const auto centre = [&](const char* id) { return list->itemRect(position(QString::fromLatin1(id))).center(); };
    // Further than the distance at which Qt takes a press for a drag: a start distance of 10 gives
    // a move of 15 pixels.
    const QPoint far(0, QApplication::startDragDistance() + 5);
    struct Case {
        std::string name;
        std::function<void()> input;
        std::optional<QString> activated;
        bool withPoint = true;
    };
    // The order matters for the keys: the Enter case makes r5 the current row, and the Space and
    // letter cases rely on it.
    const std::vector<Case> cases = {
        {"a click", [&] { QTest::mouseClick(viewport(), Qt::LeftButton, {}, centre("r2")); }, QStringLiteral("r2")},
        {"a double click is two clicks",
         [&] {
             // What the window system sends: press, release, then a double-click press and its release.
             QTest::mouseClick(viewport(), Qt::LeftButton, {}, centre("r3"));
             QMouseEvent twice(QEvent::MouseButtonDblClick, centre("r3"), viewport()->mapToGlobal(centre("r3")),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             // This press and the release after it form the second click, so r3 is activated twice
             // in total.
             QApplication::sendEvent(viewport(), &twice);
             QTest::mouseRelease(viewport(), Qt::LeftButton, {}, centre("r3"));
         },
         QStringLiteral("r3")},
        {"a right click", [&] { QTest::mouseClick(viewport(), Qt::RightButton, {}, centre("r2")); }, std::nullopt},
        {"pressed on one row, released on the next",
         [&] {
             QTest::mousePress(viewport(), Qt::LeftButton, {}, centre("r1"));
             QTest::mouseRelease(viewport(), Qt::LeftButton, {}, centre("r2"));
         },
         std::nullopt},
        {"dragged within the row (a pull or a scroll)",
         [&] {
             QTest::mousePress(viewport(), Qt::LeftButton, {}, centre("r4"));
             // The pointer comes back before the release, so press and release lie at the same
             // point and just the travel between them tells this apart from a click.
             QTest::mouseMove(viewport(), centre("r4") + far);
             QTest::mouseRelease(viewport(), Qt::LeftButton, {}, centre("r4"));
         },
         std::nullopt},
        {"a click on a header", [&] { QTest::mouseClick(header, Qt::LeftButton); }, std::nullopt},
        {"Enter on the current row",
         [&] {
             list->listView()->setFocus();
             list->listView()->setCurrentIndex(list->model()->index(list->model()->itemRow(position("r5"))));
             QTest::keyClick(list->listView(), Qt::Key_Return);
         },
         QStringLiteral("r5"), false},
        {"Space on the current row", [&] { QTest::keyClick(list->listView(), Qt::Key_Space); }, QStringLiteral("r5"),
         false},
        {"a letter on the current row", [&] { QTest::keyClick(list->listView(), Qt::Key_A); }, std::nullopt},
    };
    for (const Case& c : cases) {
        activations.clear();
        c.input();
        // An input that must do nothing ends here, as there is no row or point to compare.
        if (!c.activated) {
            EXPECT_TRUE(activations.empty()) << c.name;
            continue;
        }
        // The double click is the one case with two activations.
        const size_t expected = c.name.starts_with("a double") ? 2 : 1;
        ASSERT_EQ(activations.size(), expected) << c.name;
        for (const Activation& activation : activations) {
            EXPECT_EQ(activation.id, *c.activated) << c.name;
            EXPECT_EQ(activation.at.has_value(), c.withPoint) << c.name;
        }
        if (c.withPoint) {
            const QRect place = list->itemRect(position(*c.activated));
            // The click went to the row's centre, so the reported point is that centre less the
            // row's corner. For r2, which is 60 pixels high, y comes to 29.
            EXPECT_EQ(*activations.front().at, place.center() - place.topLeft()) << c.name << ": in row coordinates";
        }
    }
}

TEST_F(PagedListPaintedTest, APressedRowIsPaintedPressedUntilTheRelease) {
    const QPoint at = list->itemRect(position(QStringLiteral("r1"))).center();
    QTest::mousePress(viewport(), Qt::LeftButton, {}, at);
    // repaint() paints before it returns, so the record is complete on the next line; update()
    // would just queue it.
    viewport()->repaint();
    EXPECT_TRUE(pressedPaints.contains(QStringLiteral("r1")));
    EXPECT_FALSE(pressedPaints.contains(QStringLiteral("r2")));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at);
    // Drops what was recorded while the button was down, so that what follows can come from the
    // new paint alone.
    pressedPaints.clear();
    viewport()->repaint();
    EXPECT_TRUE(pressedPaints.isEmpty());
}

TEST_F(PagedListPaintedTest, ARowsTargetTakesTheClicksMadeOnIt) {
    const auto place = [&](const QString& id) { return list->itemRect(position(id)); };
    const auto menu = [&](const char* id) { return menuRect(place(QString::fromLatin1(id))).center(); };
    // In a row 400 pixels wide the centre is at x = 199 and the menu starts at x = 360, so this
    // point is clear of the menu.
    const auto body = [&](const char* id) { return place(QString::fromLatin1(id)).center(); };
    // Key events go to the view, which applies them to the current row, so a case needs both the
    // focus and the current index. The two F10 cases reuse r4 as set by the menu key case.
    const auto current = [&](const char* id) {
        list->listView()->setFocus();
        list->listView()->setCurrentIndex(list->model()->index(list->model()->itemRow(position(QString::fromLatin1(id)))));
    };
    struct Case {
        std::string name;
        std::function<void()> input;
        std::optional<QString> target;  // the row whose menu was activated
        std::optional<QString> row;     // the row that was activated
    };
    const std::vector<Case> cases = {
        {"a click on the menu", [&] { QTest::mouseClick(viewport(), Qt::LeftButton, {}, menu("r2")); },
         QStringLiteral("r2"), std::nullopt},
        {"pressed on the menu, released on its row",
         [&] {
             // Both ends lie on the same row, yet neither the menu nor the row may be activated,
             // because what was pressed is not what was released on.
             QTest::mousePress(viewport(), Qt::LeftButton, {}, menu("r2"));
             QTest::mouseRelease(viewport(), Qt::LeftButton, {}, body("r2"));
         },
         std::nullopt, std::nullopt},
        {"pressed on the row, released on its menu",
         [&] {
             QTest::mousePress(viewport(), Qt::LeftButton, {}, body("r2"));
             QTest::mouseRelease(viewport(), Qt::LeftButton, {}, menu("r2"));
         },
         std::nullopt, std::nullopt},
        {"pressed on one menu, released on the next",
         [&] {
             QTest::mousePress(viewport(), Qt::LeftButton, {}, menu("r1"));
             QTest::mouseRelease(viewport(), Qt::LeftButton, {}, menu("r2"));
         },
         std::nullopt, std::nullopt},
        {"a click on a disabled menu", [&] { QTest::mouseClick(viewport(), Qt::LeftButton, {}, menu("r6")); },
         std::nullopt, std::nullopt},
        {"a click beside the menu still opens the row", [&] { QTest::mouseClick(viewport(), Qt::LeftButton, {}, body("r3")); },
         std::nullopt, QStringLiteral("r3")},
        {"the menu key on the current row",
         [&] {
             current("r4");
             QTest::keyClick(list->listView(), Qt::Key_Menu);
         },
         QStringLiteral("r4"), std::nullopt},
        {"Shift+F10 on the current row", [&] { QTest::keyClick(list->listView(), Qt::Key_F10, Qt::ShiftModifier); },
         QStringLiteral("r4"), std::nullopt},
        {"F10 alone", [&] { QTest::keyClick(list->listView(), Qt::Key_F10); }, std::nullopt, std::nullopt},
        {"the menu key on a row whose menu is disabled",
         [&] {
             current("r6");
             QTest::keyClick(list->listView(), Qt::Key_Menu);
         },
         std::nullopt, std::nullopt},
    };
    // Both records are cleared and checked in each case, so a click that reaches its menu and the
    // row behind it fails too.
    for (const Case& c : cases) {
        activations.clear();
        targetActivations.clear();
        c.input();
        if (c.target) {
            ASSERT_EQ(targetActivations.size(), 1u) << c.name;
            EXPECT_EQ(targetActivations.front().id, *c.target) << c.name;
            EXPECT_EQ(targetActivations.front().target, kMenuTarget) << c.name;
            EXPECT_EQ(targetActivations.front().rect, menuRect(place(*c.target))) << c.name << ": in the viewport";
        } else {
            EXPECT_TRUE(targetActivations.empty()) << c.name;
        }
        if (c.row) {
            ASSERT_EQ(activations.size(), 1u) << c.name;
            EXPECT_EQ(activations.front().id, *c.row) << c.name;
        } else {
            EXPECT_TRUE(activations.empty()) << c.name;
        }
    }
}

TEST_F(PagedListPaintedTest, ATargetIsPaintedHoveredAndPressedAndShowsItsToolTip) {
    const QRect row = list->itemRect(position(QStringLiteral("r1")));
    // Visits the body of the row first, which shows that hovering the row alone does not count as
    // hovering its menu.
    QTest::mouseMove(viewport(), row.center());
    viewport()->repaint();
    EXPECT_FALSE(hoveredTargetPaints.contains(QStringLiteral("r1"))) << "the pointer is on the row, not its menu";
    QTest::mouseMove(viewport(), menuRect(row).center());
    viewport()->repaint();
    EXPECT_TRUE(hoveredTargetPaints.contains(QStringLiteral("r1")));
    QTest::mousePress(viewport(), Qt::LeftButton, {}, menuRect(row).center());
    viewport()->repaint();
    // Exact equality also demands that r1 was painted once, and no other row as pressed on its
    // menu, since the press.
    EXPECT_EQ(pressedTargetPaints, QStringList{QStringLiteral("r1")});
    EXPECT_TRUE(pressedPaints.isEmpty()) << "a press on the menu is not a press on the row";
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, menuRect(row).center());
    pressedTargetPaints.clear();
    viewport()->repaint();
    EXPECT_TRUE(pressedTargetPaints.isEmpty());

    // The tip shown for the pointer at `at`, or nothing when the event asked for none.
    const auto toolTipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, viewport()->mapToGlobal(at));
        QApplication::sendEvent(viewport(), &help);
        // Visibility alone would not do, because a tip from an earlier call may still be on
        // screen. An event left unaccepted means that no tip was given for this point.
        return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(toolTipAt(menuRect(row).center()), QStringLiteral("More of r1"));
    EXPECT_EQ(toolTipAt(row.center()), QString()) << "the row itself has none";
    // The tool tip is shared by the whole application and could otherwise still show in the next
    // test.
    QToolTip::hideText();
}

// Assistive technology (here the view's accessible table) reads a painted row
// as its painter's accessible text says (asked with the list the row is painted in), as its key without one,
// as its key once the rows are widgets again, and header and footer rows as
// nothing of an item.
TEST_F(PagedListPaintedTest, APaintedRowIsReadAsItsAccessibleText) {
    // A null text stands for a painter without accessible text. With painted set to false the case
    // swaps the painter for a widget builder.
    struct Case {
        std::string name;
        std::function<QString(const Row&, const QWidget*)> text;
        std::function<QString(const Row&)> expected;
        bool painted = true;
    };
    const QWidget* shownIn = list->listView();
    const std::vector<Case> cases = {
        {"text of the row",
         [shownIn](const Row& row, const QWidget* in) {
             // Answers with a question mark when asked with any other widget than the list view,
             // which makes the comparison fail.
             return in == shownIn ? QStringLiteral("Row %1, %2 lines").arg(row.id).arg(row.lines) : QStringLiteral("?");
         },
         [](const Row& row) { return QStringLiteral("Row %1, %2 lines").arg(row.id).arg(row.lines); }},
        {"no text: the key", nullptr, [](const Row& row) { return row.id; }},
        {"another text", [](const Row&, const QWidget*) { return QStringLiteral("painted"); },
         [](const Row&) { return QStringLiteral("painted"); }},
        {"widget rows: the key", nullptr, [](const Row& row) { return row.id; }, false},
        {"text again after none", [](const Row& row, const QWidget*) { return row.color.name(); },
         [](const Row& row) { return row.color.name(); }},
    };
    const PagedListModel* model = list->model();
    for (const Case& c : cases) {
        Rows::Params p = params();
        p.itemPainter.accessibleText = c.text;
        if (!c.painted) {
            // Clears the whole painter, the callbacks set in params() included, so the rows are
            // built by the builder alone.
            p.itemPainter = {};
            p.itemBuilder = [](QWidget*, const Row& row) { return new QLabel(row.id); };
        }
        p.headers = {};
        list->setParams(std::move(p));
        // Qt keeps the interface in its own cache, so the test must not delete it.
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list->listView());
        ASSERT_TRUE(view && view->tableInterface()) << c.name;
        for (int i = 0; i < model->itemCount(); ++i) {
            const QString expected = c.expected(list->item(i));
            // Checks the model's role on its own, since Qt's item views fall back to the display
            // text when this role is empty, and the cell's name alone would not tell the two
            // apart.
            EXPECT_EQ(model->index(model->itemRow(i)).data(Qt::AccessibleTextRole).toString(), expected)
                << c.name << " " << list->item(i).id.toStdString();
            QAccessibleInterface* cell = view->tableInterface()->cellAt(model->itemRow(i), 0);
            ASSERT_TRUE(cell) << c.name;
            EXPECT_EQ(cell->text(QAccessible::Name), expected) << c.name << " " << list->item(i).id.toStdString();
        }
        EXPECT_FALSE(model->index(0).data(Qt::AccessibleTextRole).isValid()) << c.name << ": the header";
        EXPECT_FALSE(model->index(model->footerRow()).data(Qt::AccessibleTextRole).isValid()) << c.name << ": the footer";
    }
}

TEST_F(PagedListPaintedTest, AnOwnerCanGoBackToWidgetRows) {
    Rows::Params p = params();
    p.itemPainter = {};
    p.itemBuilder = [](QWidget*, const Row& row) {
        auto* label = new QLabel(row.id);
        // Painted rows here are multiples of 20 high, so 33 cannot be a height left over from
        // them.
        label->setFixedHeight(33);
        return label;
    };
    p.headers = {};
    list->setParams(std::move(p));
    ASSERT_TRUE(spinUntil([&] { return list->itemWidget(0) != nullptr; }));
    EXPECT_EQ(static_cast<QLabel*>(list->itemWidget(0))->text(), QStringLiteral("r0"));
    // The height is awaited separately, as the view may be built before the row has taken its
    // size.
    ASSERT_TRUE(spinUntil([&] { return list->itemRect(0).height() == 33; }));
    activations.clear();
    // A plain QLabel leaves a mouse press unhandled, so the click can travel on to the list behind
    // it.
    QTest::mouseClick(list->itemWidget(0), Qt::LeftButton);
    EXPECT_TRUE(activations.empty()) << "the old painter's handler is gone";
}

}  // namespace
}  // namespace verdane::test
