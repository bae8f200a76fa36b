// The agent centre's narrow tabs, the inspiration assistant page and the
// source picker against the test service, with their pictures: the history
// tab of "tab=history", the sidebar's highlight and archived view,
// the picker paging its records and labelling its done button.
#include "features/agent_center/application/conversation_paging.h"
#include "features/agent_center/presentation/agent_center_routes.h"
#include "features/agent_center/presentation/pages/agent_center_page.h"
#include "features/agent_center/presentation/pages/agent_conversation_sidebar.h"
#include "features/agent_center/presentation/pages/agents_tab.h"
#include "features/agent_center/presentation/pages/conversation_list_view.h"
#include "features/agent_center/presentation/pages/conversations_tab.h"
#include "features/agent_center/presentation/pages/inspiration_assistant_page.h"
#include "features/agent_center/presentation/pages/inspiration_source_picker.h"
#include "tests/features/agent_center/presentation/agent_pages_fixture.h"
#include "tests/support/shown_texts.h"

#include "core/widgets/refresh/refresh_snack_bar.h"

#include <QPushButton>
#include <QTabBar>

#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using AgentCentrePagesTest = AgentPagesTest;

// The names and words that the test service gives its agents and conversations.
const QStringList kServiceWords{"Action assistant", "Coach", "Idea helper", "Talks about your own records", "Course tutor",
                                "Course reviewer", "Breathing", "Meditation", "Talk 0", "Talk 1", "Token", "Preview of Record 1 in actions",
                                "Preview of Record 2 in actions", "Record 1", "Record 2"};

// Six pages are built, three locales by two sizes, and a page must show its exact balance text
// before its other words are looked at.
TEST_F(AgentCentrePagesTest, TheCentreSpeaksTheWindowsLanguageInBothLayouts) {
    seedConversations(2);
    struct Case {
        QLocale locale;
        QString balance;
        // Marks the locale whose page is meant to be in English, so the search for leftover
        // English words is skipped there and run for the two Chinese locales.
        bool english;
    };
    const Case cases[] = {{QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("AI 可用点数 20"), false},
                          {QLocale(QLocale::Chinese, QLocale::Taiwan), QStringLiteral("AI 可用點數 20"), false},
                          {QLocale(QLocale::English), QStringLiteral("AI points available: 20"), true}};
    for (const Case& c : cases) {
        for (const QSize size : {QSize(1200, 800), QSize(600, 900)}) {
            // The locale is set before the page is constructed, so the texts it makes while being
            // built are already in the language under test.
            useLocale(c.locale);
            auto* page = show(new AgentCenterPage(container(), {}), size);
            // Two separate things must be there: a non-empty list of agents and the balance label.
            // Waiting for the label here is what allows the check below to read its text without
            // testing the pointer.
            ASSERT_TRUE(spinUntil([page] {
                auto* agents = page->findChild<AgentsTab*>();
                return agents && !agents->shownAgentCodes().isEmpty() &&
                       page->findChild<QLabel*>(QStringLiteral("agent-balance-available"));
            })) << c.locale.name().toStdString();
            runPendingEvents();
            // Names the combination in a failure, since the checks are shared by all six; the
            // Taiwan locale in the narrow window reads "zh_TW 600".
            const QString where = c.locale.name() + QLatin1Char(' ') + QString::number(size.width());
            EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("agent-balance-available"))->text(), c.balance)
                << where.toStdString();
            if (!c.english) {
                // The service's own names stay as the service sends them in any locale, so they
                // are passed as allowed words. The rest is joined and compared with an empty
                // string, which makes a failure print the very words that were left in English.
                EXPECT_EQ(englishIn(shownTexts(window()), kServiceWords).join(QStringLiteral(" | ")).toStdString(), "")
                    << where.toStdString();
            }
        }
    }
}

TEST_F(AgentCentrePagesTest, TheAssistantPagesSpeakTraditionalChinese) {
    // The value itself is dropped; the await is there so that the billing overview has settled
    // before the pages are built.
    auto balance = readSettled(container(), aiBillingOverviewProvider);
    await(std::move(balance));
    // The picker takes a whole agent as a constructor argument, so the agent is read here, before
    // the language changes and the pages are shown.
    auto agentValue = readSettled(container(), aiAgentProvider(QStringLiteral("idea-helper")));
    const AiAgent agent = await(std::move(agentValue));
    useLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
    auto* assistants = show(new InspirationAssistantPage(container(), 0));
    ASSERT_TRUE(spinUntil([assistants] { return assistants->findChild<QWidget*>(QStringLiteral("inspiration-assistant-idea-helper")); }));
    runPendingEvents();
    EXPECT_EQ(englishIn(shownTexts(window()), kServiceWords).join(QStringLiteral(" | ")).toStdString(), "");
    auto* picker = show(new InspirationSourcePicker(container(), agent, {}));
    // Being done with loading would also hold for a picker with an empty list, so the records are
    // asked for too. Otherwise the search for English words could run over a page without rows.
    ASSERT_TRUE(spinUntil([picker] { return !picker->loading() && !picker->records().isEmpty(); }));
    runPendingEvents();
    // The picker was opened with an empty selection, so the translated label has to carry a count
    // of 0.
    EXPECT_EQ(picker->doneButton()->text(), QStringLiteral("完成選擇 · 已選擇 0 條資料"));
    EXPECT_EQ(englishIn(shownTexts(window()), kServiceWords).join(QStringLiteral(" | ")).toStdString(), "");
}

TEST_F(AgentCentrePagesTest, TheHistoryQueryOpensTheConversationsTab) {
    seedConversations(3, true);
    // The value "history" opens tab 1; an unknown value and a missing query both fall back to tab
    // 0.
    const std::pair<const char*, int> cases[] = {{"/agent-center?tab=history", 1}, {"/agent-center?tab=other", 0},
                                                 {"/agent-center", 0}};
    for (const auto& [location, tab] : cases) {
        RouteState state;
        state.location = QString::fromLatin1(location);
        // The route is built by hand, so its query map has to be filled to match the location. The
        // part after the first "=" of "/agent-center?tab=history" is "history"; a location without
        // "?" leaves the map empty.
        if (QString::fromLatin1(location).contains(u'?')) {
            state.queryParameters.insert(QStringLiteral("tab"), QString::fromLatin1(location).section(u'=', 1));
        }
        // The cast is unchecked and relies on these locations giving an AgentCenterPage; a route
        // changed to return another widget would break it.
        auto* page = static_cast<AgentCenterPage*>(agentCenterRouteView(state, &container()));
        show(page, QSize(600, 900));
        EXPECT_EQ(page->currentTab(), tab) << location;
    }
    auto* page = static_cast<AgentCenterPage*>(window()->findChild<AgentCenterPage*>());
    auto* tab = page->findChild<ConversationsTab*>();
    ASSERT_TRUE(tab);
    // The wait is on the merged list, because two filtered conversations alone would not tell
    // whether the third had been read yet. With three merged and one archived, the filtered view
    // keeps 3 - 1 = 2.
    ASSERT_TRUE(spinUntil([tab] { return tab->list()->paging()->view().merged.size() == 3; }));
    EXPECT_EQ(tab->list()->paging()->view().filtered.size(), 2) << "the archived one is in the other view";
    shoot(QStringLiteral("centre-narrow-history-light"));
    page->tabBar()->setCurrentIndex(0);
    ASSERT_TRUE(spinUntil([page] {
        auto* agents = page->findChild<AgentsTab*>();
        return agents && !agents->shownAgentCodes().isEmpty();
    }));
    // Comparing whole lists fixes the order as well, and an extra agent fails the check just as a
    // missing one does.
    EXPECT_EQ(page->findChild<AgentsTab*>()->shownAgentCodes(),
              (QStringList{"action-assistant", "coach", "idea-helper"}));
    shoot(QStringLiteral("centre-narrow-agents-light"));
}

TEST_F(AgentCentrePagesTest, TheSidebarHighlightsTheOpenConversationAndSwitchesToArchived) {
    seedConversations(4, true);
    auto* page = show(new AgentCenterPage(container(), {.agentCode = QStringLiteral("coach"),
                                                        .conversationId = QStringLiteral("c2")}),
                      QSize(1200, 800));
    // The sidebar pointer is tested first because the wait may run before there is one; after
    // that, all four seeded conversations must have been read.
    ASSERT_TRUE(spinUntil([page] { return page->sidebar() && page->sidebar()->list()->paging()->view().merged.size() == 4; }));
    runPendingEvents();
    // The row is found by the conversation's id at the end of its object name, here the id the
    // page was opened with.
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("sidebar-conversation-c2")));
    shoot(QStringLiteral("sidebar-selected-light"));
    QTest::mouseClick(page->sidebar()->list()->archiveSwitch(), Qt::LeftButton);
    // The click goes through the real switch, and the change of view may follow later, so the test
    // waits for the paging to report it. One of the four seeded conversations is archived, hence
    // the single row expected next.
    ASSERT_TRUE(spinUntil([page] { return page->sidebar()->list()->paging()->showArchived(); }));
    EXPECT_EQ(page->sidebar()->list()->paging()->view().filtered.size(), 1);
    shoot(QStringLiteral("sidebar-archived-light"));
}

TEST_F(AgentCentrePagesTest, TheInspirationAssistantListsItsAssistants) {
    auto* page = show(new InspirationAssistantPage(container(), 0));
    ASSERT_TRUE(spinUntil([page] { return page->findChild<QWidget*>(QStringLiteral("inspiration-assistant-idea-helper")); }));
    shoot(QStringLiteral("inspiration-assistants-light"));
    page->tabBar()->setCurrentIndex(1);
    // No conversations are seeded in this test, so the second tab has to end in its empty state
    // rather than in a list.
    ASSERT_TRUE(spinUntil([page] { return page->findChild<QWidget*>(QStringLiteral("inspiration-history-empty")); }));
    shoot(QStringLiteral("inspiration-history-light"));
}

TEST_F(AgentCentrePagesTest, ThePickerPagesRecordsAndCountsTheSelection) {
    auto balance = readSettled(container(), aiBillingOverviewProvider);
    await(std::move(balance));
    auto agentValue = readSettled(container(), aiAgentProvider(QStringLiteral("idea-helper")));
    const AiAgent agent = await(std::move(agentValue));
    // One source is already chosen when the picker opens, and it counts towards the limit: two
    // more can be added before it is reached.
    auto* picker = show(new InspirationSourcePicker(container(), agent, {{QStringLiteral("goals"), QStringLiteral("g1")}}));
    ASSERT_TRUE(spinUntil([picker] { return !picker->loading() && picker->records().size() == 2; }));
    EXPECT_TRUE(picker->hasMore());
    // Here load(false) adds to the records already held: the first page gave 2, and after the
    // second there are 4.
    auto more = picker->load(false);
    await(std::move(more));
    EXPECT_EQ(picker->records().size(), 4);
    picker->toggle({QStringLiteral("actions"), QStringLiteral("actions-1")}, true);
    picker->toggle({QStringLiteral("actions"), QStringLiteral("actions-2")}, true);
    // The count of 3 is the goal passed in at the start plus the two actions just ticked.
    EXPECT_EQ(picker->doneButton()->text(), QStringLiteral("Done · 3 sources selected"));
    picker->toggle({QStringLiteral("actions"), QStringLiteral("actions-3")}, true);
    EXPECT_EQ(picker->selected().size(), 3) << "the limit of 3 refuses a fourth";
    // The limit's snack bar leaves the done button in view, and the button is filled.
    runPendingEvents();
    auto* snack = window()->findChild<RefreshSnackBar*>();
    ASSERT_TRUE(snack);
    QPushButton* done = picker->doneButton();
    // The button's corner is mapped into the window's coordinates, so that its area can be
    // compared with the snack bar's geometry and the window's rectangle.
    const QRect doneArea(done->mapTo(window(), QPoint(0, 0)), done->size());
    EXPECT_FALSE(doneArea.intersects(snack->geometry()));
    EXPECT_TRUE(window()->rect().contains(doneArea));
    const QImage drawn = done->grab().toImage();
    // The sample is taken at half height but just an eighth of the width in, to land on the fill
    // and not on the label's letters.
    const QColor fill = drawn.pixelColor(drawn.width() / 8, drawn.height() / 2);
    const QColor primary = AppTheme::of(picker)->scheme.primary;
    // The three channel differences are added up and must stay below 24, which leaves room for
    // small drawing differences: 7 off in each channel gives 21 and passes, 8 off in each gives 24
    // and fails.
    EXPECT_LT(std::abs(fill.red() - primary.red()) + std::abs(fill.green() - primary.green()) +
                  std::abs(fill.blue() - primary.blue()),
              24)
        << fill.name().toStdString();
    // Deleting the snack bar saves waiting for it to go by itself; the events run next let the
    // layout move the button back down. Its lower edge then lies 12 above the window's, at 888 in
    // a window 900 high.
    delete snack;
    runPendingEvents();
    EXPECT_EQ(done->mapTo(window(), QPoint(0, done->height())).y(), window()->height() - 12)
        << "the button returns to the bottom once the snack bar is gone";
    // A row's box shows whether it is chosen: ticked, clear and the page behind differ.
    runPendingEvents();
    QCheckBox* ticked = nullptr;
    QCheckBox* clear = nullptr;
    // Any one box of each kind will do, so later boxes simply overwrite earlier ones. Both kinds
    // must turn up, as the pointers are used below.
    for (QCheckBox* box : picker->findChildren<QCheckBox*>(QStringLiteral("source-check"))) {
        (box->isChecked() ? ticked : clear) = box;
    }
    ASSERT_TRUE(ticked && clear);
    // Grabs the indicator's area alone, so that differing row contents cannot make two boxes look
    // different. Both pictures get the same format because QImage counts images of different
    // formats as unequal.
    const auto indicator = [](QCheckBox* box) {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect area = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        return box->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // A plain picture of the background in the indicator's size; with another size the comparison
    // would differ for that reason alone and prove nothing about the outline.
    QImage page(indicator(clear).size(), QImage::Format_RGB32);
    page.fill(clear->palette().color(QPalette::Window));
    EXPECT_NE(indicator(clear), page) << "a clear box has an outline";
    EXPECT_NE(indicator(ticked), indicator(clear));
    shoot(QStringLiteral("picker-light"));
}

}  // namespace
}  // namespace verdane::test
