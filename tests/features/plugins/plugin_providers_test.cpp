// The plugin entries of the container: what counts as enabled, and that the
// switches belong to one account.
#include "features/auth/application/auth_providers.h"
#include "features/plugins/application/plugin_providers.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class NamedPlugin : public AppPlugin {
public:
    explicit NamedPlugin(QString id) : id_(std::move(id)) {}
    QString id() const override { return id_; }
    QString name() const override { return id_; }

private:
    QString id_;
};

ProviderOverride registered(std::initializer_list<const char*> ids) {
    auto plugins = std::make_shared<AppPluginList>();
    for (const char* id : ids) {
        plugins->push_back(std::make_shared<NamedPlugin>(QString::fromLatin1(id)));
    }
    return registeredPluginsProvider.overrideWithValue(plugins);
}

ProviderOverride switches(PluginSwitches initial) {
    return pluginControllerProvider.overrideWith(
        [initial](Ref&) { return std::make_shared<PluginController>(initial); });
}

QStringList enabledIds(ProviderContainer& container) {
    QStringList ids;
    for (const auto& plugin : *container.read(enabledPluginsProvider)) {
        ids << plugin->id();
    }
    return ids;
}

// The account whose switches are read; tests change it by hand.
const Provider<StateController<QString>> pluginTestAccountProvider =
    makeStateProvider<QString>("pluginTestAccountProvider", [](Ref&) { return QStringLiteral("u1"); });

class PluginProvidersTest : public ::testing::Test {
protected:
    static std::unique_ptr<ProviderContainer> containerWith(std::vector<ProviderOverride> overrides) {
        overrides.push_back(currentUserIdProvider.overrideWith(
            [](Ref& ref) { return std::make_shared<QString>(ref.watch(pluginTestAccountProvider)->state()); }));
        return std::make_unique<ProviderContainer>(std::move(overrides));
    }
};

TEST_F(PluginProvidersTest, EnabledPluginsAreTheRegisteredOnesSwitchedOn) {
    struct Case {
        const char* name;
        std::vector<ProviderOverride> overrides;
        QStringList enabled;
    };
    std::vector<Case> cases;
    cases.push_back({"by default nothing is registered or on", {}, {}});
    cases.push_back({"registered but not switched on", {registered({"six_times_book"})}, {}});
    cases.push_back({"switched on in registry order, off and unknown ids left out",
                     {registered({"custom_practice", "single_action_analysis", "six_times_book"}),
                      switches({{"six_times_book", true},
                                {"custom_practice", true},
                                {"single_action_analysis", false},
                                {"not_registered", true}})},
                     {"custom_practice", "six_times_book"}});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto container = containerWith(std::move(c.overrides));
        EXPECT_EQ(enabledIds(*container), c.enabled);
        const auto controller = container->read(pluginControllerProvider);
        for (const QString& id : c.enabled) {
            EXPECT_TRUE(controller->isEnabled(id));
        }
        EXPECT_FALSE(controller->isEnabled(QStringLiteral("missing")));
    }
}

TEST_F(PluginProvidersTest, TheSwitchesBelongToOneAccount) {
    const auto owned = containerWith({registered({"six_times_book"})});
    ProviderContainer& container = *owned;
    const auto account = container.read(pluginTestAccountProvider);
    const auto first = container.read(pluginControllerProvider);
    first->setState({{"six_times_book", true}});
    ASSERT_EQ(enabledIds(container), QStringList{"six_times_book"});

    // The id entry is rebuilt with the same user: the switches stay.
    account->setState(QStringLiteral("u1"));
    EXPECT_EQ(container.read(pluginControllerProvider), first);
    EXPECT_EQ(enabledIds(container), QStringList{"six_times_book"});

    account->setState(QStringLiteral("u2"));
    const auto next = container.read(pluginControllerProvider);
    EXPECT_NE(first, next);
    EXPECT_FALSE(first->mounted());
    EXPECT_TRUE(enabledIds(container).isEmpty());
}

}  // namespace
}  // namespace verdane::test
