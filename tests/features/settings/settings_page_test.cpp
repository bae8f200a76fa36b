// The settings hub: its eight rows in order and where each one leads, the
// language dialog, and the notification settings between it and two pages.
#include "core/localization/locale_notifier.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/settings/presentation/pages/settings_page.h"
#include "tests/features/settings/settings_fixture.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>

namespace verdane::test {
namespace {

using SettingsPageTest = SettingsFixture;

// Checks the settings hub from the outside: clicks find their widgets by object name, and the
// results are read from the router's path, the pushed page, the widgets and the storage. A row
// leads either to a route, left with router->pop, or to a page pushed over the hub, left by its
// back button or its AppPageRoute. rowTitles takes the visible tiles in the order findChildren
// yields them, so comparing its list checks wording and order together. Where a result arrives
// later, settle or spinUntil stands between the action and the check.
QStringList rowTitles(QWidget* page) {
    QStringList titles;
    for (auto* tile : page->findChildren<SettingsActionTile*>()) {
        if (tile->isVisible()) {
            titles << tile->titleLabel()->text();
        }
    }
    return titles;
}

TEST_F(SettingsPageTest, EveryRowLeadsToItsPage) {
    show(QStringLiteral("/settings"));
    auto* page = find<SettingsPage>(QStringLiteral("settings-page"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(find(QStringLiteral("liquid-settings-panel")));
    // Language is the one row without a case below: it opens a dialog, which has a test of its
    // own.
    EXPECT_EQ(rowTitles(page), (QStringList{"Connection help", "Notification settings", "Personalization",
                                            "Text settings", "Language", "Account Security", "Plugins", "About"}));
    struct Case {
        const char* key;
        const char* path;        // the router's path after the tap
        const char* pushedPage;  // the page pushed over the settings page instead, if any
        // Object name of the pushed page's back button. The cases give only the first three
        // members, so all of them use this default.
        const char* back = "desktop-back-button";
    };
    const Case cases[] = {
        {"settings-diagnostics-entry", "/settings", "diagnostic-page"},
        {"notification-management-entry", "/settings", "notification-management-page"},
        {"settings-personalization-entry", "/settings/personalization", nullptr},
        {"text-settings-entry", "/settings", "text-settings-page"},
        {"settings-account-security-entry", "/settings/account-security", nullptr},
        {"settings-plugins-entry", "/plugins", nullptr},
        {"settings-about-entry", "/about", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        click(QString::fromLatin1(c.key));
        // A pushed page leaves the path at "/settings", so the path alone cannot tell it from a
        // tap that did nothing; pushedPage settles that below.
        EXPECT_EQ(router->path(), QString::fromLatin1(c.path));
        QWidget* pushed = pushedPage();
        if (c.pushedPage) {
            ASSERT_TRUE(pushed);
            EXPECT_EQ(pushed->objectName(), QString::fromLatin1(c.pushedPage));
            // Its back button returns to the settings page.
            click(QString::fromLatin1(c.back));
            EXPECT_FALSE(pushedPage());
        } else {
            EXPECT_FALSE(pushed);
            // A route has no pushed page to close, so the router itself steps back.
            router->pop();
            settle();
        }
        // The next case clicks a row of the hub, so each case has to end there.
        EXPECT_EQ(router->path(), QStringLiteral("/settings"));
    }
}

TEST_F(SettingsPageTest, TheLanguageDialogSwitchesTheAppAndStoresTheChoice) {
    show(QStringLiteral("/settings"));
    const auto locale = container->read(localeProvider);
    // What the root view does: the window speaks the current locale.
    locale->listen(window.get(), [this](const AppLocale& now) { window->setLocale(now.toQLocale()); });
    locale->setState(AppLocale{QStringLiteral("zh"), {}, QStringLiteral("CN")});
    settle();
    EXPECT_EQ(find<SettingsActionTile>(QStringLiteral("settings-about-entry"))->titleLabel()->text(),
              QStringLiteral("关于"));

    click(QStringLiteral("settings-language-entry"));
    auto* dialog = find(QStringLiteral("settings-language-dialog"));
    ASSERT_TRUE(dialog);
    // Looks the button up on each call, so the same lambda serves the dialog when it is opened a
    // second time.
    auto marked = [this](const char* key) {
        return find<QAbstractButton>(QString::fromLatin1(key))->isChecked();
    };
    EXPECT_TRUE(marked("settings-language-zh_CN"));
    EXPECT_FALSE(marked("settings-language-zh_TW"));
    EXPECT_FALSE(marked("settings-language-en"));
    // The marked language again: nothing happens.
    click(QStringLiteral("settings-language-zh_CN"));
    // A choice that changes the language closes the dialog, as the next click shows; the marked
    // one leaves it open.
    EXPECT_TRUE(find(QStringLiteral("settings-language-dialog")));

    click(QStringLiteral("settings-language-en"));
    // The new state and the closing of the dialog are awaited one after the other, so the test
    // does not depend on which comes first.
    ASSERT_TRUE(spinUntil([&] { return locale->state() == AppLocale{QStringLiteral("en"), {}, {}}; }));
    ASSERT_TRUE(spinUntil([&] { return !find(QStringLiteral("settings-language-dialog")); }));
    EXPECT_EQ(await(storage->real().get<QString>(QStringLiteral("language_code"))), QStringLiteral("en"));
    // English is chosen without a country, so the key must be absent and not merely hold another
    // value; a leftover one would pair a country with the wrong language.
    EXPECT_FALSE(await(storage->real().containsKey(QStringLiteral("country_code"))));
    // The page speaks English without being left.
    ASSERT_TRUE(spinUntil([&] {
        // Looked up on each pass and checked for null, so the wait holds even if the tile is
        // replaced while the language changes.
        auto* about = find<SettingsActionTile>(QStringLiteral("settings-about-entry"));
        return about && about->titleLabel()->text() == QLatin1String("About");
    }));
    EXPECT_EQ(router->path(), QStringLiteral("/settings"));
    // Opened afresh, the dialog must mark the new language, which shows that the mark follows the
    // current locale.
    click(QStringLiteral("settings-language-entry"));
    EXPECT_TRUE(marked("settings-language-en"));
    EXPECT_FALSE(marked("settings-language-zh_CN"));
}

TEST_F(SettingsPageTest, NotificationSettingsOpenPushAndBusinessEmail) {
    // The override goes in through open, before anything is shown. A plain label takes the place
    // of the push settings page, so only the navigation is tested here.
    open({pushSettingsPageProvider.overrideWithValue(std::make_shared<SettingsPageBuilder>([](ProviderContainer&) {
        auto* page = new QLabel(QStringLiteral("push settings"));
        page->setObjectName(QStringLiteral("push-settings-stand-in"));
        return page;
    }))});
    show(QStringLiteral("/settings"));
    click(QStringLiteral("notification-management-entry"));
    QStringList titles;
    // Unlike rowTitles this does not filter by visibility, so a hidden extra tile would fail the
    // comparison too.
    for (auto* tile : pushedPage()->findChildren<SettingsActionTile*>()) {
        titles << tile->titleLabel()->text();
        EXPECT_TRUE(tile->isEnabled());
    }
    EXPECT_EQ(titles, (QStringList{"Push notifications", "Business email"}));
    click(QStringLiteral("notification-push-entry"));
    ASSERT_TRUE(pushedPage());
    EXPECT_EQ(pushedPage()->objectName(), QStringLiteral("push-settings-stand-in"));
    // Back from the pushed page returns to the notification settings, unchanged.
    AppPageRoute::of(pushedPage())->close();
    settle();
    EXPECT_EQ(pushedPage()->objectName(), QStringLiteral("notification-management-page"));
    click(QStringLiteral("notification-business-email-entry"));
    ASSERT_TRUE(pushedPage());
    EXPECT_EQ(pushedPage()->objectName(), QStringLiteral("business-email-page"));
    AppPageRoute::of(pushedPage())->close();
    settle();
    // Closing the email page must uncover the notification page and not fall through to the hub,
    // where pushedPage would be null.
    ASSERT_TRUE(pushedPage());
    EXPECT_EQ(pushedPage()->objectName(), QStringLiteral("notification-management-page"));
}

}  // namespace
}  // namespace verdane::test
