// The conversations tab's painted cards against the test service: no widget
// per card; a click or Enter opens the conversation's route; the menu button
// (a click on it, or the menu key on the current card) opens the card's menu,
// whose archive and delete wait while a turn is generated and whose archive
// moves the card to the archived view, on the classic and the glass family.
#include "core/localization/ai_date_time.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/widgets/menus/app_menu_item.h"
#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "features/agent_center/application/conversation_paging.h"
#include "features/agent_center/presentation/pages/conversation_list_view.h"
#include "features/agent_center/presentation/pages/conversations_tab.h"
#include "features/agent_center/presentation/widgets/conversation_card_painter.h"
#include "tests/features/agent_center/presentation/agent_pages_fixture.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Runs the tab inside a real router, so that opening a card can be checked by the router's
// location. SetUp seeds three conversations, c0 to c2, with c1 generating, and returns only once
// all three are listed. The tests find a card by its conversation id, turn that into a model index
// and then into a rectangle, and send mouse or key events there, since a painted card has no
// widget to address. Results are read back from the paging state, which changes asynchronously and
// is therefore polled with spinUntil.
class ConversationsTabTest : public AgentPagesTest {
protected:
    void SetUp() override {
        AgentPagesTest::SetUp();
        seedConversations(3);
        Json document = service().state(QStringLiteral("ai_agents"));
        // c1 is marked as generating before the tab exists, so the first load already carries the
        // flag.
        document["u1"]["conversations"][1]["generationInProgress"] = true;
        service().setState(QStringLiteral("ai_agents"), std::move(document));
        RouterConfig config;
        config.initialLocation = QStringLiteral("/agent-center");
        // The builder keeps the tab it creates in the fixture's field; that is how the tests reach
        // a widget the router view asked for.
        config.routes = {GoRoute{QStringLiteral("/agent-center"), {},
                                 [this](const RouteState&) { return tab = new ConversationsTab(container()); }},
                         GoRoute{QStringLiteral("/agent-center/agents/:agentCode"), {},
                                 [](const RouteState& state) { return new QLabel(state.location); }}};
        router = std::make_unique<AppRouter>(std::move(config));
        show(new RouterView(*router), QSize(480, 640));
        // The helpers below dereference tab, so a start route that was not built has to stop here.
        ASSERT_TRUE(tab);
        // Waits for the end of paging too: with more pages to come, rows could still move under a
        // rectangle a test has taken.
        ASSERT_TRUE(spinUntil([this] { return paging()->view().filtered.size() == 3 && !paging()->view().hasMore; }));
        runPendingEvents();
    }
    void TearDown() override {
        // A menu left open by a failed assertion would otherwise still be the active popup in the
        // next test.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        // The router view was built on *router, so the window holding it has to go before the
        // router does.
        window_.reset();
        router.reset();
        AgentPagesTest::TearDown();
    }

    ConversationPaging* paging() const { return tab->list()->paging(); }
    PagedListView* view() const { return tab->list()->view(); }
    // The id must be loaded: keys() gives its position among the items, or -1 if it is absent, and
    // itemRow turns that position into a row of the model.
    QModelIndex indexOf(const QString& id) const {
        auto* model = static_cast<PagedListModel*>(view()->model());
        return model->index(model->itemRow(int(model->keys().indexOf(id))));
    }
    QRect cardOf(const QString& id) const { return view()->visualRect(indexOf(id)); }
    // The menu button is the card's first click target. With no targets, value(0) gives a default
    // one, whose empty rectangle the first test checks for.
    QRect menuOf(const QString& id) const {
        return static_cast<PagedListDelegate*>(view()->itemDelegate())->targetsOf(indexOf(id)).value(0).rect;
    }
    // The menu open now, with its entries' values and whether each is enabled.
    QMenu* openMenu() const {
        // Stays null if no menu opens in time. The EXPECT does not leave the function, so callers
        // assert on the result before using it.
        QMenu* menu = nullptr;
        EXPECT_TRUE(spinUntil([&menu] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        }));
        return menu;
    }
    // Keeps the order of the actions, so comparing the result also checks the order of the
    // entries.
    static std::vector<std::pair<QString, bool>> entries(QMenu* menu) {
        std::vector<std::pair<QString, bool>> shown;
        for (QAction* action : menu->actions()) {
            shown.emplace_back(action->data().toString(), action->isEnabled());
        }
        return shown;
    }

    std::unique_ptr<AppRouter> router;
    // Set by the route's builder and not owned here; it goes with the window, so it is not to be
    // used after window_ is reset.
    ConversationsTab* tab = nullptr;
};

TEST_F(ConversationsTabTest, CardsArePaintedAndOpenTheirConversation) {
    for (const AiConversationSummary& summary : paging()->view().filtered) {
        const QString& id = summary.conversationId;
        // A null index widget shows that no widget was placed on the row, so the card is drawn by
        // the delegate.
        EXPECT_EQ(view()->indexWidget(indexOf(id)), nullptr) << id.toStdString();
        // The row height has to equal the card height the painter lays out for the same viewport
        // width; otherwise cards would be cut off or leave gaps.
        EXPECT_EQ(cardOf(id).height(), tab->cards()->layout(summary, view()->viewport()->width()).card.height())
            << id.toStdString();
    }
    const QRect menu = menuOf(QStringLiteral("c0"));
    ASSERT_FALSE(menu.isEmpty());
    // The target has to lie inside its own card, or a click on the button would land on a
    // neighbour.
    EXPECT_TRUE(cardOf(QStringLiteral("c0")).contains(menu));
    EXPECT_EQ(static_cast<PagedListDelegate*>(view()->itemDelegate())->targetsOf(indexOf(QStringLiteral("c0"))).value(0).toolTip,
              QStringLiteral("Show menu"));

    // The centre of the card is used because it lies away from the menu button, whose clicks open
    // the menu instead.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cardOf(QStringLiteral("c2")).center());
    ASSERT_TRUE(spinUntil([this] { return router->location().contains(u"conversation=c2"); })) << router->location().toStdString();
    // The contains check above only waits for the change; this one compares the full route with
    // the one the summary itself builds.
    EXPECT_EQ(router->location(), paging()->view().filtered[2].location());
    router->pop();
    ASSERT_TRUE(spinUntil([this] { return router->location() == u"/agent-center"; }));
    // The key goes to the view, so it needs focus and a current index first. c1 is generating,
    // which does not stop it from being opened.
    view()->setFocus();
    view()->setCurrentIndex(indexOf(QStringLiteral("c1")));
    QTest::keyClick(view(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this] { return router->location().contains(u"conversation=c1"); })) << "Enter opens the current card";
}

// A screen reader reads each painted card as its title, agent and time (as the card shows them), not its id.
TEST_F(ConversationsTabTest, ACardIsReadAsItsTitleAgentAndTime) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view());
    ASSERT_TRUE(list && list->tableInterface());
    for (const AiConversationSummary& summary : paging()->view().filtered) {
        const QString& id = summary.conversationId;
        // Looks the cell up by model row, the same row indexOf gives, so both ways of reading the
        // text concern one card.
        QAccessibleInterface* cell = list->tableInterface()->cellAt(indexOf(id).row(), 0);
        ASSERT_TRUE(cell) << id.toStdString();
        // For c0 this gives "Talk 0, ", then the agent's name, " · " and the formatted time. It is
        // built with the tab's own localizations, so the test does not depend on the language.
        const QString expected = summary.title + QStringLiteral(", ") + tab->list()->agentName(summary.agentCode) +
                                 QStringLiteral(" · ") + formatAiDateTime(AppLocalizations::of(tab), summary.updatedAt);
        EXPECT_EQ(cell->text(QAccessible::Name), expected) << id.toStdString();
        // The model's accessible text role must give the same string as the accessibility
        // interface.
        EXPECT_EQ(indexOf(id).data(Qt::AccessibleTextRole).toString(), expected) << id.toStdString();
    }
    // Ties the expected text to a fixed seeded title; it also fails if the list was empty and the
    // loop checked nothing.
    EXPECT_EQ(paging()->view().filtered[0].title, QStringLiteral("Talk 0"));
}

TEST_F(ConversationsTabTest, TheMenuButtonOffersTheActionsAGeneratingTurnAllows) {
    // c0 is idle and c1 is generating: rename stays enabled for both, while archive and delete are
    // enabled for c0 alone.
    const struct {
        const char* id;
        bool actionsEnabled;
    } cases[] = {{"c0", true}, {"c1", false}};
    for (const auto& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, menuOf(id).center());
        QMenu* menu = openMenu();
        ASSERT_TRUE(menu) << c.id;
        EXPECT_EQ(entries(menu), (std::vector<std::pair<QString, bool>>{{QStringLiteral("rename"), true},
                                                                          {QStringLiteral("archive"), c.actionsEnabled},
                                                                          {QStringLiteral("delete"), c.actionsEnabled}}))
            << c.id;
        EXPECT_EQ(router->location(), QStringLiteral("/agent-center")) << "a click on the menu does not open the card";
        menu->close();
        // The next round's openMenu takes whichever menu is the active popup, so this one has to
        // be gone first.
        ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

TEST_F(ConversationsTabTest, TheMenuKeyArchivesTheCurrentCardIntoTheArchivedView) {
    view()->setFocus();
    view()->setCurrentIndex(indexOf(QStringLiteral("c2")));
    // The menu key acts on the current card, so no position is involved; c2 was made current just
    // before.
    QTest::keyClick(view(), Qt::Key_Menu);
    QMenu* menu = openMenu();
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions()) {
        if (action->data().toString() == u"archive") {
            // Triggers the action directly and closes the menu afterwards, so the test does not
            // depend on where the entry is drawn.
            action->trigger();
        }
    }
    menu->close();
    // Both conditions matter: the size shows that the other two cards stayed, and none_of shows
    // that c2 is the one that left.
    ASSERT_TRUE(spinUntil([this] {
        const auto& shown = paging()->view().filtered;
        return shown.size() == 2 && std::none_of(shown.begin(), shown.end(), [](const AiConversationSummary& s) {
                   return s.conversationId == u"c2";
               });
    }));
    QTest::mouseClick(tab->list()->archiveSwitch(), Qt::LeftButton);
    // Only c2 was archived, so the archived view must hold exactly one card.
    ASSERT_TRUE(spinUntil([this] { return paging()->showArchived() && paging()->view().filtered.size() == 1; }));
    EXPECT_EQ(paging()->view().filtered.front().conversationId, QStringLiteral("c2"));
    EXPECT_TRUE(paging()->view().filtered.front().isArchived());
    // The archived card keeps its title at the start and gains ", Archived" at the end of what a
    // screen reader hears.
    const QString spoken = indexOf(QStringLiteral("c2")).data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(spoken.startsWith(QStringLiteral("Talk 2, ")) && spoken.endsWith(QStringLiteral(", Archived")))
        << "an archived card reads its archived line: " << spoken.toStdString();
}

TEST_F(ConversationsTabTest, OnTheGlassFamilyTheMenuButtonOpensTheGlassMenu) {
    // The theme is changed on a window already shown, so pending events run before the button's
    // rectangle is taken from the new layout.
    AppTheme::apply(window(), AppThemeFactory::build(AppThemePreset::liquidGlassLight));
    runPendingEvents();
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, menuOf(QStringLiteral("c0")).center());
    AppGlassMenuPanel* panel = nullptr;
    // The glass menu is a panel within the window rather than a QMenu popup, so it is searched for
    // among the window's children and openMenu is not used.
    ASSERT_TRUE(spinUntil([&] {
        panel = window()->findChild<AppGlassMenuPanel*>();
        return panel && panel->isVisible();
    }));
    QStringList values;
    AppMenuItemButton* archive = nullptr;
    for (AppMenuItemButton* button : panel->buttons()) {
        values.append(button->value().toString());
        if (button->value().toString() == u"archive") {
            archive = button;
        }
    }
    EXPECT_EQ(values, (QStringList{"rename", "archive", "delete"}));
    // c0 is not generating, so its archive entry has to be enabled before it is clicked.
    ASSERT_TRUE(archive && archive->isEnabled());
    QTest::mouseClick(archive, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] {
        const auto& shown = paging()->view().filtered;
        // none_of is true for an empty list, so a list emptied for a moment by a reload would
        // pass; requiring merged entries rules that out.
        return !paging()->view().merged.isEmpty() && std::none_of(shown.begin(), shown.end(), [](const AiConversationSummary& s) {
                   return s.conversationId == u"c0";
               });
    })) << "the glass menu's archive archives the card";
}

}  // namespace
}  // namespace verdane::test
