// The app's container owns the thread that speaks through espeak-ng: the
// engine it builds speaks on that thread, and the app's end stops it.
#include "features/read_aloud/application/read_aloud_providers.h"
#include "features/read_aloud/infrastructure/espeak_thread.h"
#include "features/read_aloud/infrastructure/selectable_read_aloud_engine.h"
#include "tests/support/signed_in_app.h"

namespace verdane::test {
namespace {

using EspeakThreadOwnerTest = SignedInAppTest;

TEST_F(EspeakThreadOwnerTest, TheAppsEndStopsTheSpeechThread) {
    openApp({.signIn = QStringLiteral("u1")});
    const std::weak_ptr<EspeakThread> thread = container().read(espeakThreadProvider);
    ASSERT_TRUE(container().read(readAloudEngineProvider));
    ASSERT_FALSE(thread.expired());
    closeApp();
    EXPECT_TRUE(thread.expired()) << "something outlives the container and keeps the thread running";
}

}  // namespace
}  // namespace verdane::test
