// The AI integrations page with the agents joined in: a card shows a spinner
// while its agent loads, then the agent's membership and price chips and its
// own icon; an agent the service does not know leaves only its card.
#include "core/theme/app_theme.h"
#include "features/agent_center/presentation/widgets/agent_price_chip.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/profile/presentation/widgets/membership_level_chip.h"
#include "features/settings/presentation/pages/integrated_intelligence_page.h"
#include "tests/support/signed_in_app.h"

#include <QVBoxLayout>

#include <memory>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Cards and agents may arrive after SetUp has returned, so tests look widgets up by name inside
// spinUntil and do not count on a widget being there at once.
class AppPluginAgentsTest : public SignedInAppTest {
protected:
    // The base SetUp comes first because service() is used right after it. The agent list is
    // scripted before the app opens, so no read can reach the service ahead of its answer.
    void SetUp() override {
        SignedInAppTest::SetUp();
        // Both agents share this price: one CALL component of 1.5 per unit, with a multiplier of 1
        // and no minimum charge, so the test can look for a plain 1.5 in the chip's text.
        const Json price{{"components", Json::array({Json{{"type", "CALL"}, {"unitPrice", 1.5}, {"unitSize", 1}}})},
                         {"vipMultipliers", {{"default", 1}}},
                         {"minimumCharge", 0},
                         {"roundingScale", 2},
                         {"roundingMode", "CEILING"}};
        // The daily summary's agent is missing, so its own read fails.
        service().script({.path = QStringLiteral("/api/llm/agents"),
                          .envelope = Envelope{.data = Json::array({
                                                   Json{{"agentId", 4},
                                                        {"agentCode", "single-action-analysis"},
                                                        {"agentType", "SCENARIO"},
                                                        {"displayName", "Single action analysis"},
                                                        {"requiredVipLevel", 2},
                                                        {"billingPolicy", price}},
                                                   Json{{"agentId", 5},
                                                        {"agentCode", "action-record-draft"},
                                                        {"agentType", "SCENARIO"},
                                                        {"displayName", "Action draft"},
                                                        {"iconEmoji", "🧭"},
                                                        {"requiredVipLevel", 0},
                                                        {"billingPolicy", price}},
                                               })}});
        openApp({.signIn = QStringLiteral("u1")});
        // The locale, the theme and publishApp are applied to the window before the page is made,
        // so the page finds them in place when the layout adopts it.
        window_ = std::make_unique<QWidget>();
        window_->setLocale(QLocale(QLocale::English));
        AppTheme::apply(window_.get(), AppThemeFactory::build(AppThemePreset::classicLight));
        publishApp(window_.get());
        (new QVBoxLayout(window_.get()))->addWidget(page_ = new IntegratedIntelligencePage(container()));
        window_->resize(720, 900);
        window_->show();
    }
    // Null until the page has built the card, which lets callers poll it. For "daily_summary" the
    // object name looked up is "plugin-card-daily_summary".
    QWidget* card(const char* pluginId) const {
        return page_->findChild<QWidget*>(QStringLiteral("plugin-card-") + QLatin1String(pluginId));
    }
    // Null can mean no card, no child of that name, or a child that is not a T. A check that
    // something is absent therefore needs another check showing that the card itself exists.
    template <typename T = QWidget>
    T* inCard(const char* pluginId, const char* key) const {
        QWidget* found = card(pluginId);
        return found ? found->findChild<T*>(QLatin1String(key)) : nullptr;
    }

    std::unique_ptr<QWidget> window_;
    // Owned by window_ through its layout, so the fixture must not delete it.
    IntegratedIntelligencePage* page_ = nullptr;
};

TEST_F(AppPluginAgentsTest, CardsShowWhatTheirAgentsRequireAndCostAndTheirIcons) {
    ASSERT_TRUE(spinUntil([&] { return card("single_action_analysis") != nullptr; }));
    // Checked straight after the wait, before another spinUntil, because the spinner is gone once
    // the agent has loaded.
    EXPECT_TRUE(inCard("single_action_analysis", "plugin-agent-config-loading")) << "while the agent loads";

    // Both cards are waited for, since the icon check further down reads the second one.
    ASSERT_TRUE(spinUntil([&] { return inCard("single_action_analysis", "plugin-agent-requirements") &&
                                       inCard("action_record_draft", "plugin-agent-requirements"); }));
    QWidget* requirements = inCard("single_action_analysis", "plugin-agent-requirements");
    const QList<AgentPriceChip*> prices = requirements->findChildren<AgentPriceChip*>();
    ASSERT_EQ(prices.size(), 1) << "one price line";
    EXPECT_TRUE(prices.front()->text().contains(QStringLiteral("1.5"))) << prices.front()->text().toStdString();
    auto* level = requirements->findChild<MembershipLevelChip*>();
    ASSERT_TRUE(level) << "the membership chip";
    // This is the requiredVipLevel scripted for agentId 4.
    EXPECT_EQ(level->level(), 2);
    EXPECT_FALSE(inCard("single_action_analysis", "plugin-agent-config-loading"));

    // The typed lookup gives null if the widget named plugin-icon is of another class, so a card
    // that kept a different kind of icon fails here.
    auto* draftIcon = inCard<AiAgentIcon>("action_record_draft", "plugin-icon");
    ASSERT_TRUE(draftIcon) << "the agent's own icon";
    EXPECT_EQ(draftIcon->shownEmoji(), QStringLiteral("🧭"));

    // A missing card would end this wait too; the switch check at the end of the test rules that
    // out.
    ASSERT_TRUE(spinUntil([&] { return !inCard("daily_summary", "plugin-agent-config-loading"); }))
        << "the failed read ends the spinner";
    EXPECT_FALSE(inCard("daily_summary", "plugin-agent-requirements"));
    EXPECT_TRUE(inCard("daily_summary", "plugin-switch-daily_summary")) << "the card stays usable";
}

}  // namespace
}  // namespace verdane::test
