// The heights of a paged list's rows as the list changes under them: every
// row's place in the view is as high as its view, after its item changes
// value, its view changes size by itself, the list's width or font changes,
// and items are inserted, removed and reordered around it.
#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "tests/support/async.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace verdane::test {
namespace {

// A row view `base` pixels high per line of the list's font, two lines when
// the list is narrower than 300 pixels.
class HeightsTestRowView : public QWidget {
public:
    // The base is the item's own int value, so the heights a test expects can be read straight off
    // the numbers it applies.
    explicit HeightsTestRowView(int base) : base_(base) { setObjectName(QStringLiteral("heights-row-view")); }
    void setBase(int base) {
        base_ = base;
        // Tells the enclosing layout to ask for the height again. Changing base_ alone sends no
        // event, so the row would stay at its former height.
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Multiplies before dividing, so the integer division costs less than a pixel. With a
        // reference line of 16, base 30 gives 30 while the view's font is 16 high, 60 at 32, and
        // double those when the width is below 300.
        const int lines = width < 300 ? 2 : 1;
        return lines * base_ * fontMetrics().height() / referenceLine();
    }
    // The hint is the one-line height, since 400 is not below 300. The two-line case can come only
    // from heightForWidth.
    QSize sizeHint() const override { return {100, heightForWidth(400)}; }

    // The line height the bases are given for.
    static int referenceLine() { return QFontMetrics(QApplication::font()).height(); }

private:
    int base_;
};

using HeightsByKey = std::map<QString, int>;

class PagedListHeightsTest : public ::testing::Test {
public:
    void SetUp() override {
        // Compares two values as ints. std::any_cast throws when an entry holds another type, so
        // entries must carry exactly an int, as apply builds them.
        model = new PagedListModel(
            0, [](const std::any& a, const std::any& b) { return std::any_cast<int>(a) == std::any_cast<int>(b); },
            &view);
        // Owned by the view, and it ends the test program at the first inconsistent model signal.
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, &view);
        view.setModel(model);
        delegate = new PagedListDelegate(model, &view);
        view.setItemDelegate(delegate);
        items = new PagedListItems(&view, model, delegate, &view, [](QWidget*, const std::any& item) -> QWidget* {
            return new HeightsTestRowView(std::any_cast<int>(item));
        });
        // The callback dereferences items, so it is set after items exists and before the resize
        // and show that lay the view out.
        view.changed = [this] { items->sync(); };
        view.resize(400, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // The order list decides the rows, because the map itself sorts by key. Each key in it must
    // have a base, or at() throws.
    void apply(const HeightsByKey& bases, const QStringList& order, int from = 0) {
        std::vector<PagedListEntry> entries;
        for (const QString& key : order) {
            entries.push_back({key, std::any(bases.at(key))});
        }
        model->replaceFrom(from, std::move(entries));
    }

    // Null when the row has no widget at the moment. The key must be in the model, since an absent
    // one yields -1 as position. The static cast relies on SetUp's builder being the one source of
    // content.
    HeightsTestRowView* shownView(const QString& key) const {
        const int position = int(model->keys().indexOf(key));
        const auto* row = qobject_cast<PagedListRow*>(view.indexWidget(model->index(model->itemRow(position))));
        return row ? static_cast<HeightsTestRowView*>(row->content()) : nullptr;
    }

    // Every item row lies right below the one before and is as high as its view.
    void expectRowsFit(const std::string& name) const {
        // Starts from where row 0 really is, so the check also holds for a scrolled list. Bases
        // 30, 50, 40 and 60 in a wide list must put the tops 0, 30, 80 and 120 pixels below that
        // point.
        int expectedTop = view.visualRect(model->index(0)).top();
        for (int position = 0; position < model->itemCount(); ++position) {
            const QString key = model->keys()[position];
            const QRect place = view.visualRect(model->index(model->itemRow(position)));
            const HeightsTestRowView* shown = shownView(key);
            // Leaves just this helper on failure; the calling test goes on.
            ASSERT_NE(shown, nullptr) << name << " " << key.toStdString();
            EXPECT_EQ(place.height(), shown->heightForWidth(view.viewport()->width()))
                << name << " " << key.toStdString();
            EXPECT_EQ(place.top(), expectedTop) << name << " " << key.toStdString();
            // The view's place for the row and the geometry of the row widget are separate values,
            // so a right place could still hold a widget of the wrong size.
            EXPECT_EQ(shown->parentWidget()->geometry().height(), place.height()) << name << " " << key.toStdString();
            // QRect::bottom() is the last pixel inside the rectangle, hence the + 1.
            expectedTop = place.bottom() + 1;
        }
    }

    PagedListView view;
    PagedListModel* model = nullptr;
    PagedListDelegate* delegate = nullptr;
    PagedListItems* items = nullptr;
};

TEST_F(PagedListHeightsTest, EveryRowKeepsTheHeightOfItsViewAsTheListChanges) {
    const HeightsByKey start = {{"a", 30}, {"b", 50}, {"c", 40}, {"d", 60}};
    struct Case {
        std::string name;
        std::function<void(PagedListHeightsTest&)> change;
    };
    const std::vector<Case> cases = {
        {"an item takes a taller value",
         [](PagedListHeightsTest& t) { t.apply({{"a", 30}, {"b", 90}, {"c", 40}, {"d", 60}}, {"a", "b", "c", "d"}); }},
        {"an item takes a shorter value",
         [](PagedListHeightsTest& t) { t.apply({{"a", 30}, {"b", 50}, {"c", 40}, {"d", 20}}, {"a", "b", "c", "d"}); }},
        {"a view grows by itself", [](PagedListHeightsTest& t) { t.shownView(QStringLiteral("c"))->setBase(75); }},
        {"the list narrows", [](PagedListHeightsTest& t) { t.view.resize(250, 600); }},
        {"the list widens again after narrowing",
         [](PagedListHeightsTest& t) {
             t.view.resize(250, 600);
             // Lets the list be laid out at 250 first. Without this the two resizes could end in a
             // single layout and the narrow heights would not come into play.
             runPendingEvents();
             t.view.resize(420, 600);
         }},
        {"the list's font grows",
         [](PagedListHeightsTest& t) {
             QFont larger = t.view.font();
             larger.setPointSizeF(larger.pointSizeF() * 2);
             // Row views inherit this font, so heightForWidth doubles roughly while neither their
             // width nor their items change.
             t.view.setFont(larger);
         }},
        {"items are inserted between and around",
         [](PagedListHeightsTest& t) {
             t.apply({{"n", 70}, {"a", 30}, {"b", 50}, {"m", 20}, {"c", 40}, {"d", 60}, {"z", 45}},
                     {"n", "a", "b", "m", "c", "d", "z"});
         }},
        {"items are removed",
         [](PagedListHeightsTest& t) { t.apply({{"b", 50}, {"d", 60}}, {"b", "d"}); }},
        {"items are reordered", [&start](PagedListHeightsTest& t) { t.apply(start, {"d", "c", "b", "a"}); }},
        {"the list is emptied and refilled with a key at another height",
         [](PagedListHeightsTest& t) {
             t.model->truncate(0);
             runPendingEvents();
             // Key b had height 50 before the list was emptied, so a height remembered under its
             // key must give way to 85.
             t.apply({{"b", 85}, {"e", 35}}, {"b", "e"});
         }},
    };
    for (const Case& c : cases) {
        // Brings each case back to the same four rows, font and size, as the cases before may have
        // changed all of them.
        model->truncate(0);
        // Heights kept from the previous case could otherwise pass for ones measured in this one.
        delegate->forgetHeights();
        view.setFont(QApplication::font());
        view.resize(400, 600);
        apply(start, {"a", "b", "c", "d"});
        runPendingEvents();
        // Checked before the change too, so a failure after it points at the change and not at the
        // starting state.
        expectRowsFit(c.name + " (before)");

        c.change(*this);
        runPendingEvents();
        expectRowsFit(c.name);
    }
}

// A row whose view is dropped far from the viewport keeps the height its view
// had, so the rows below it keep their places.
TEST_F(PagedListHeightsTest, ARowOutOfReachKeepsTheHeightItsViewHad) {
    HeightsByKey bases;
    QStringList order;
    for (int i = 0; i < 60; ++i) {
        const QString key = QStringLiteral("r%1").arg(i);
        // Row r1 differs from its neighbours, so a fallback to a common or estimated height could
        // not give the right answer by chance.
        bases[key] = i == 1 ? 90 : 40;
        order.append(key);
    }
    apply(bases, order);
    runPendingEvents();
    ASSERT_NE(shownView(QStringLiteral("r1")), nullptr);
    // Stays valid across the scroll because the model is not changed in between.
    const QModelIndex second = model->index(model->itemRow(1));
    const int height = view.visualRect(second).height();
    EXPECT_EQ(height, 90);

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    runPendingEvents();
    // Proves that the view is really gone, without which the unchanged height below would say
    // nothing.
    ASSERT_EQ(shownView(QStringLiteral("r1")), nullptr);
    EXPECT_EQ(view.visualRect(second).height(), height);
    EXPECT_EQ(view.visualRect(model->index(model->itemRow(2))).top(), view.visualRect(second).bottom() + 1);
}

}  // namespace
}  // namespace verdane::test
