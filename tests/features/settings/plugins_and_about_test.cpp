// The plugins page in its two forms and the about page.
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/feedback/app_placeholder_page.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/settings/application/plugin_agent_lookup.h"
#include "features/settings/presentation/pages/about_page.h"
#include "features/settings/presentation/pages/integrated_intelligence_page.h"
#include "features/settings/presentation/pages/plugins_page.h"
#include "tests/features/settings/settings_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace verdane::test {
namespace {

// Drives the plugins pages, the plugin icon choice and the about page through the shared settings
// fixture. A page test either lets show() create the container or calls open() first to replace
// providers, then clicks widgets by object name and compares texts, controller state and stored
// values. The fixture's storage can hold or fail reads and writes, which makes the moments during
// a save observable. Widgets settle through the event loop, so tests wait for a condition and look
// a widget up again after a change. The icon choice is a plain function and is checked from a
// table without a window.
class PluginsPageTest : public SettingsFixture {
protected:
    PluginsPage* managementPage() { return find<PluginsPage>(QStringLiteral("plugins-page")); }
    // Limited to the given page, since a pushed page lies over another one in the same window.
    QStringList cardNames(QWidget* page) {
        QStringList names;
        for (auto* label : page->findChildren<QLabel*>(QStringLiteral("plugin-name"))) {
            names << label->text();
        }
        return names;
    }
    // Gives nullptr while no visible switch has that name, so tests wait on it before using the
    // switch. Look it up again after a change, as a rebuild can replace the widget.
    AppSwitch* toggle(const char* key) { return find<AppSwitch>(QString::fromLatin1(key)); }
    PluginSwitches switches() { return container->read(pluginControllerProvider)->state(); }
    // Empty when no mode is stored, which is how a switched-off practice looks in storage.
    std::optional<QString> practiceMode() {
        return await(storage->real().get<QString>(QStringLiteral("user_guest_practice_home_mode")));
    }
};

TEST_F(PluginsPageTest, NoSwitchShowsBeforeTheSwitchesHaveLoaded) {
    // Set before show(), which creates the container, so the page's first read of the switches is
    // already held.
    storage->holdReads = true;
    show(QStringLiteral("/plugins"));
    EXPECT_TRUE(find(QStringLiteral("plugins-loading-placeholder")));
    EXPECT_FALSE(toggle("read-aloud-plugin-switch"));
    storage->release();
    ASSERT_TRUE(spinUntil([&] { return toggle("read-aloud-plugin-switch") != nullptr; }));
    EXPECT_FALSE(find(QStringLiteral("plugins-loading-placeholder")));
}

TEST_F(PluginsPageTest, EachFormListsItsOwnPlugins) {
    // Without an agent lookup.
    open({pluginAgentLookupProvider.overrideWithValue(std::make_shared<PluginAgentLookup>())});
    // show() keeps the container opened above, so the replaced lookup stays in force.
    show(QStringLiteral("/plugins"));
    PluginsPage* page = managementPage();
    ASSERT_TRUE(page);
    QStringList managed;
    for (const auto& plugin : page->listedPlugins()) {
        managed << plugin->id();
    }
    // The lists are compared in order, so a reordering of the plugins fails as well.
    EXPECT_EQ(managed, (QStringList{"six_times_book", "read_aloud"}));
    EXPECT_TRUE(find(QStringLiteral("practice-plugin-entry")));
    EXPECT_TRUE(find(QStringLiteral("read-aloud-plugin-entry")));
    EXPECT_TRUE(cardNames(page).isEmpty());

    auto* intelligence = new IntegratedIntelligencePage(*container);
    pushSettingsPageForTest(intelligence);
    QStringList agents;
    for (const auto& plugin : intelligence->listedPlugins()) {
        agents << plugin->id();
    }
    EXPECT_EQ(agents, (QStringList{"single_action_analysis", "daily_summary", "action_record_draft"}));
    EXPECT_EQ(cardNames(intelligence),
              (QStringList{"Rejoicing Companion", "Zozuvu Dizedidide", "Action Record Assistant"}));
    for (auto* version : intelligence->findChildren<QLabel*>(QStringLiteral("plugin-version"))) {
        EXPECT_EQ(version->text(), QStringLiteral("v1.0.0"));
    }
    // Searched inside the pushed page, because the plugins page beneath it has an entry of this
    // name.
    EXPECT_FALSE(intelligence->findChild<QWidget*>(QStringLiteral("read-aloud-plugin-entry")));
    EXPECT_TRUE(intelligence->findChild<QWidget*>(QStringLiteral("analysis-preference-entry")));
    // Nothing is looked up: no requirement line.
    EXPECT_FALSE(intelligence->findChild<QWidget*>(QStringLiteral("plugin-agent-config-loading")));
    click(QStringLiteral("analysis-preference-entry"));
    ASSERT_TRUE(pushedPage());
    // pushedPage() answers the last visible route, so this is the page opened by the click and not
    // the intelligence page under it.
    EXPECT_EQ(pushedPage()->objectName(), QStringLiteral("analysis-preference-page"));
}

// Both passes use one container; show() replaces the router and the window for each size.
TEST_F(PluginsPageTest, AgentCardsShowTheirWholeDescriptionWideAndNarrow) {
    for (const QSize size : {QSize(720, 900), QSize(360, 640)}) {
        SCOPED_TRACE(size.width());
        show(QStringLiteral("/settings"), size);
        auto* intelligence = new IntegratedIntelligencePage(*container);
        pushSettingsPageForTest(intelligence);
        const auto descriptions = intelligence->findChildren<QLabel*>(QStringLiteral("plugin-description"));
        ASSERT_EQ(descriptions.size(), 3);
        int wrapped = 0;
        for (const QLabel* description : descriptions) {
            SCOPED_TRACE(description->text().toStdString());
            ASSERT_TRUE(description->isVisible());
            // The height the wrapped text needs at the label's present width; a smaller label
            // would cut the text off.
            const int needed = description->heightForWidth(description->width());
            EXPECT_GE(description->height(), needed);
            const int line = description->fontMetrics().lineSpacing();
            // More than one and a half line heights counts as wrapped. With a line spacing of 16
            // the limit is 24, so one line of 16 does not count and two lines of 32 do.
            wrapped += needed > line * 3 / 2 ? 1 : 0;
            // Nothing below it covers it: the version line starts under it.
            const auto* version = description->parentWidget()->findChild<QLabel*>(QStringLiteral("plugin-version"));
            ASSERT_TRUE(version);
            // QRect::bottom() is the last row inside the rectangle: a description at top 10 with
            // height 32 ends at 41, and a version line right under it starts at 42.
            EXPECT_GE(version->geometry().top(), description->geometry().bottom());
        }
        // The narrow window wraps the long descriptions over more than one line.
        if (size.width() < 400) {
            EXPECT_GT(wrapped, 0);
        }
    }
}

TEST_F(PluginsPageTest, ThePracticeRowSwitchesBothVariants) {
    open();
    // Stored before the page is shown, so the row starts switched on from the custom variant.
    await(storage->real().set(QStringLiteral("user_guest_practice_home_mode"), QStringLiteral("CUSTOM")));
    show(QStringLiteral("/plugins"));
    ASSERT_TRUE(spinUntil([&] { return toggle("practice-plugin-switch") != nullptr; }));
    EXPECT_TRUE(toggle("practice-plugin-switch")->isChecked());
    click(QStringLiteral("practice-plugin-switch"));
    // The mode, both switches and the row settle one after another.
    ASSERT_TRUE(spinUntil([&] { return !practiceMode() && !toggle("practice-plugin-switch")->isChecked(); }));
    EXPECT_TRUE(spinUntil([&] { return !switches().value(QStringLiteral("custom_practice")); }));
    EXPECT_FALSE(switches().value(QStringLiteral("six_times_book")));
    // Switching on again stores STANDARD, even though the mode was CUSTOM before the row was
    // switched off.
    click(QStringLiteral("practice-plugin-switch"));
    ASSERT_TRUE(spinUntil([&] { return practiceMode() == QStringLiteral("STANDARD"); }));
    EXPECT_TRUE(spinUntil([&] { return toggle("practice-plugin-switch")->isChecked(); }));
}

TEST_F(PluginsPageTest, APracticeChangeDuringItsSaveIsRefusedAndAnAgentSwitchWaits) {
    show(QStringLiteral("/plugins"));
    ASSERT_TRUE(spinUntil([&] { return toggle("practice-plugin-switch") != nullptr; }));
    // The hold starts after the switches have loaded, so the first click stays in its saving state
    // until release().
    storage->holdWrites = true;
    click(QStringLiteral("practice-plugin-switch"));
    // The practice switch stays usable during its save; a second change is refused.
    ASSERT_TRUE(toggle("practice-plugin-switch")->isEnabled());
    // This click meets the unfinished save of the first one. It is answered with a snack bar, and
    // the first change still goes through: STANDARD is what storage holds after the release.
    click(QStringLiteral("practice-plugin-switch"));
    ASSERT_TRUE(spinUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(snackBars(), QStringList{"Could not save this setting. The previous value was restored."});
    storage->release();
    ASSERT_TRUE(spinUntil([&] { return practiceMode() == QStringLiteral("STANDARD"); }));

    auto* intelligence = new IntegratedIntelligencePage(*container);
    pushSettingsPageForTest(intelligence);
    AppSwitch* daily = toggle("plugin-switch-daily_summary");
    ASSERT_TRUE(daily);
    EXPECT_TRUE(daily->isChecked());
    storage->holdWrites = true;
    // The agent switch shows its new value at once but is disabled until the write ends, so a
    // second change has to wait where the practice switch refuses it.
    QTest::mouseClick(daily, Qt::LeftButton);
    settle();
    // Looked up again because settle() lets rebuilds and deletions run, after which the earlier
    // pointer may be stale.
    daily = toggle("plugin-switch-daily_summary");
    EXPECT_FALSE(daily->isChecked());
    EXPECT_FALSE(daily->isEnabled());
    storage->release();
    ASSERT_TRUE(spinUntil([&] { return toggle("plugin-switch-daily_summary")->isEnabled(); }));
    EXPECT_EQ(await(storage->real().get<bool>(QStringLiteral("user_guest_plugin_daily_summary_enabled"))), false);
}

TEST_F(PluginsPageTest, ReadAloudStopsBeforeItsSwitchIsStoredEvenWhenStoringFails) {
    // Shared between the test and the replaced stop action; it gains one entry per stop.
    auto steps = std::make_shared<QStringList>();
    open({readAloudStopProvider.overrideWithValue(std::make_shared<ReadAloudStop>(
        [steps](ProviderContainer&) -> QCoro::Task<> {
            // Copied, not captured: the frame keeps the pointer.
            return [](std::shared_ptr<QStringList> seen) -> QCoro::Task<> {
                seen->append(QStringLiteral("stopped"));
                co_return;
            }(steps);
        }))});
    await(storage->real().set(QStringLiteral("user_guest_plugin_read_aloud_enabled"), true));
    show(QStringLiteral("/plugins"));
    ASSERT_TRUE(spinUntil([&] { return toggle("read-aloud-plugin-switch") != nullptr; }));
    EXPECT_TRUE(toggle("read-aloud-plugin-switch")->isChecked());
    // Fails just this key, so the switch-off gets as far as the stop and then cannot be stored.
    storage->failingWrites << QStringLiteral("user_guest_plugin_read_aloud_enabled");
    click(QStringLiteral("read-aloud-plugin-switch"));
    ASSERT_TRUE(spinUntil([&] { return !snackBars().isEmpty(); }));
    // One entry although the write failed: reading aloud has been stopped, and the switch then
    // goes back to on.
    EXPECT_EQ(*steps, QStringList{"stopped"});
    settle();
    EXPECT_TRUE(toggle("read-aloud-plugin-switch")->isChecked());
    // Switching it on stops nothing.
    storage->failingWrites.clear();
    // Switched off through the controller, not the page, so that the next click switches it on.
    // The count below stays at 1, so this route runs no stop either.
    await(container->read(pluginControllerProvider)->togglePlugin(QStringLiteral("read_aloud"), false));
    settle();
    click(QStringLiteral("read-aloud-plugin-switch"));
    ASSERT_TRUE(spinUntil([&] { return switches().value(QStringLiteral("read_aloud")); }));
    EXPECT_EQ(steps->size(), 1);
    // The row opens the read-aloud settings.
    click(QStringLiteral("read-aloud-plugin-entry"));
    ASSERT_TRUE(pushedPage());
    EXPECT_EQ(pushedPage()->objectName(), "read-aloud-settings-page");
}

TEST(PluginIconChoiceTest, TheFirstCaseThatAppliesFillsTheIconBox) {
    using Kind = PluginIconChoice::Kind;
    // Holds an icon key as well as an emoji, so its rows show that the emoji wins over the key.
    const PluginAgentIcon emoji{QStringLiteral("material-symbols:star"), {}, QStringLiteral("🌱")};
    const PluginAgentIcon keyed{QStringLiteral("material-symbols:star"), QStringLiteral("#336699"), {}};
    // An agent that exists but brings no icon at all; the table sets it beside rows with no agent,
    // and both end in the same choice.
    const PluginAgentIcon bare{{}, {}, {}};
    // One row: the plugin id, the agent's icon data if there is an agent, and the expected choice.
    // The second part of the choice is filled just for the daily summary.
    struct Case {
        const char* id;
        std::optional<PluginAgentIcon> agent;
        PluginIconChoice choice;
    };
    // After the emoji the plugin decides. The action record draft keeps its assistant glyph even
    // with a keyed agent; the daily summary takes the agent's key, or local_cafe without one; the
    // single action analysis uses the agent's icon, or the plugin glyph when there is none.
    const Case cases[] = {
        {"single_action_analysis", emoji, {Kind::agentEmoji, {}}},
        {"action_record_draft", emoji, {Kind::agentEmoji, {}}},
        {"action_record_draft", keyed, {Kind::assistantGlyph, {}}},
        {"action_record_draft", std::nullopt, {Kind::assistantGlyph, {}}},
        {"daily_summary", keyed, {Kind::dailySummaryGlyph, "material-symbols:star"}},
        {"daily_summary", bare, {Kind::dailySummaryGlyph, "material-symbols:local_cafe"}},
        {"daily_summary", std::nullopt, {Kind::dailySummaryGlyph, "material-symbols:local_cafe"}},
        {"single_action_analysis", std::nullopt, {Kind::pluginGlyph, {}}},
        {"single_action_analysis", bare, {Kind::pluginGlyph, {}}},
        {"single_action_analysis", keyed, {Kind::agentIcon, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pluginIconChoice(QString::fromLatin1(c.id), c.agent), c.choice) << c.id;
    }
    EXPECT_EQ(agentCodeForPlugin(QStringLiteral("daily_summary")), QStringLiteral("multiple-action-analysis"));
    // A plugin without an agent gives an empty result, not an empty code.
    EXPECT_FALSE(agentCodeForPlugin(QStringLiteral("read_aloud")));
}

class AboutPageTest : public SettingsFixture {
protected:
    // For labels that are on show; a check for absence uses find() itself, which answers nullptr.
    QString text(const char* key) { return find<QLabel>(QString::fromLatin1(key))->text(); }
};

TEST_F(AboutPageTest, VersionLinksAndFooter) {
    show(QStringLiteral("/about"));
    EXPECT_EQ(text("about-app-name"), QStringLiteral("Verdane App"));
    EXPECT_EQ(text("about-version"), QStringLiteral("v1.0.0"));
    EXPECT_EQ(text("about-slogan"), QStringLiteral("Sow actions, reap growth"));
    // No update check where this installation cannot update itself.
    EXPECT_FALSE(find(QStringLiteral("about-check-updates")));
    QStringList buttons;
    for (auto* button : find(QStringLiteral("about-action-wrap"))->findChildren<QPushButton*>()) {
        buttons << button->text();
    }
    EXPECT_EQ(buttons, (QStringList{"User Agreement", "Privacy Policy", "Visit website"}));
    // Taken from today's date, as the page opened by its route runs on the real calendar.
    EXPECT_EQ(text("about-copyright"), QStringLiteral("© ") + QString::number(QDate::currentDate().year()) +
                                           QStringLiteral(" Verdane"));
    EXPECT_FALSE(text("about-registration-notice").isEmpty());

    click(QStringLiteral("about-website"));
    EXPECT_EQ(launched, QList<QUrl>{QUrl(QStringLiteral("https://verdane.app/"))});
    EXPECT_TRUE(snackBars().isEmpty());
    // The fixture's launcher reads this flag on each call, so changing it takes effect without
    // reopening the container.
    launcherAnswer = false;
    click(QStringLiteral("about-website"));
    EXPECT_EQ(snackBars(), QStringList{"Cannot open browser"});
}

TEST_F(AboutPageTest, TheTitleStandsInTheMiddleOfTheBarWideAndNarrow) {
    for (const QSize size : {QSize(720, 900), QSize(360, 640)}) {
        SCOPED_TRACE(size.width());
        show(QStringLiteral("/about"), size);
        QWidget* page = find(QStringLiteral("about-page"));
        ASSERT_TRUE(page);
        auto* bar = page->findChild<QWidget*>(QStringLiteral("app-refresh-app-bar"));
        auto* title = page->findChild<QLabel*>(QStringLiteral("app-refresh-app-bar-title"));
        ASSERT_TRUE(bar && title);
        EXPECT_EQ(title->text(), QStringLiteral("About"));
        // The label's box in the bar's coordinates, so that it can be compared with the middle of
        // the bar.
        const QRect shown(title->mapTo(bar, QPoint(0, 0)), title->size());
        const int textWidth = title->fontMetrics().horizontalAdvance(title->text());
        // The text's own middle, wherever the label puts it in its box.
        const int textLeft = QStyle::alignedRect(Qt::LeftToRight, title->alignment(), QSize(textWidth, 1),
                                                 shown).left();
        // Two pixels of play cover rounding in the layout and the font widths.
        EXPECT_NEAR(textLeft + textWidth / 2.0, bar->width() / 2.0, 2.0);
    }
}

TEST_F(AboutPageTest, TheUpdateCheckAndTheVersionFollowTheirSources) {
    // Adds 1 for a call without a minimum build and 100 for one with it. A final value of 1
    // therefore means one call, made without a minimum.
    auto opened = std::make_shared<int>(0);
    open({openAppUpdatesProvider.overrideWithValue(std::make_shared<AppUpdatesOpener>(
        [opened](QWidget*, std::optional<int> minimum) -> QCoro::Task<> {
            return [](std::shared_ptr<int> count, std::optional<int> build) -> QCoro::Task<> {
                *count += build ? 100 : 1;
                co_return;
            }(opened, minimum);
        }))});
    show(QStringLiteral("/about"));
    // Both sources change after the page is on screen, so the page has to follow them without
    // being opened again.
    container->read(appVersionNameProvider)->setState(std::nullopt);
    container->read(websiteUpdatesAllowedHookProvider)->setState(true);
    settle();
    EXPECT_EQ(text("about-version"), QStringLiteral("Unknown"));
    click(QStringLiteral("about-check-updates"));
    EXPECT_EQ(*opened, 1);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("about-check-updates"))->text(), QStringLiteral("Check for updates"));
}

TEST_F(AboutPageTest, TheFooterYearFollowsTheClockAndAThrowingLauncherIsReported) {
    // Takes the place of the fixture's recording launcher. The return type is spelled out because
    // a body that just throws would otherwise be deduced as void.
    open({urlLauncherProvider.overrideWithValue(std::make_shared<UrlLauncher>([](const QUrl&) -> bool {
        throw std::runtime_error("no browser configured");
    }))});
    show(QStringLiteral("/settings"));
    // Built by hand to pass in a clock. The year 2031 can come from nowhere but that clock, even
    // if the test runs on another date.
    auto* about = new AboutPage(*container, [] { return QDate(2031, 1, 1); });
    pushSettingsPageForTest(about);
    EXPECT_EQ(text("about-copyright"), QStringLiteral("© 2031 Verdane"));
    // Called directly, without a click. The exception must end inside the page and appear as a
    // snack bar carrying its message.
    about->openWebsite();
    EXPECT_EQ(snackBars(), QStringList{"Open failed: no browser configured"});
}

}  // namespace
}  // namespace verdane::test
