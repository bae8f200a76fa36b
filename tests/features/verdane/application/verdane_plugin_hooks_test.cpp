// Switching the single-action analysis off in the plugins clears the unread
// mark of every action the home page has loaded, through the home feature's
// hook, on the real controller and store.
#include "core/storage/storage_service.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/verdane/infrastructure/ai_analysis_service_impl.h"
#include "plugins/plugin_overrides.h"
#include "tests/features/verdane/application/verdane_controller_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using VerdanePluginHooksTest = VerdaneControllerTest;

TEST_F(VerdanePluginHooksTest, SwitchingTheAnalysisOffClearsTheLoadedActionsUnreadMarks) {
    seedActions(2);
    openContainer(pluginOverrides());
    settle();
    ASSERT_EQ(state().actions.size(), 2);
    const auto storage = container->read(storageServiceProvider);
    const auto analyses = std::dynamic_pointer_cast<AiAnalysisServiceImpl>(container->read(aiAnalysisServiceProvider));
    ASSERT_TRUE(analyses);
    for (const QString id : {QStringLiteral("a0"), QStringLiteral("a1")}) {
        await(storage->set(analyses->unreadKey(id), true));
    }
    const auto plugins = container->read(pluginControllerProvider);
    ASSERT_TRUE(spinUntil([&] { return plugins->state().size() == 6; }));

    ASSERT_TRUE(await(plugins->togglePlugin(QStringLiteral("single_action_analysis"), true)));
    EXPECT_EQ(await(storage->get<bool>(analyses->unreadKey(QStringLiteral("a0")))), true);
    ASSERT_TRUE(await(plugins->togglePlugin(QStringLiteral("single_action_analysis"), false)));
    for (const QString id : {QStringLiteral("a0"), QStringLiteral("a1")}) {
        EXPECT_EQ(await(storage->get<bool>(analyses->unreadKey(id))), false) << id.toStdString();
    }
}

}  // namespace
}  // namespace verdane::test
