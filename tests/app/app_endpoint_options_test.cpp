#include "app/app_endpoint_options.h"
#include "core/platform/api_config.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(AppEndpointOptionsTest, OptionsOverrideTheEnvironmentAndBadValuesChangeNothing) {
    qputenv("VERDANE_API_ORIGIN", "https://env.example:9000");
    qunsetenv("VERDANE_MEDIA_ORIGIN");
    qunsetenv("VERDANE_UPDATE_MANIFEST_URL");
    EXPECT_EQ(ApiConfig::fromEnvironment().apiOrigin().toString(), QStringLiteral("https://env.example:9000"));
    EXPECT_EQ(ApiConfig::fromEnvironment().updateManifestUrl(), ApiConfig::defaultUpdateManifestUrl());

    const QStringList problems = applyEndpointOptions(
        {QStringLiteral("verdane_app"), QStringLiteral("--api-origin"), QStringLiteral("https://127.0.0.1:8443"),
         QStringLiteral("--media-origin"), QStringLiteral("http://127.0.0.1:8443"), QStringLiteral("--update-manifest"),
         QStringLiteral("https://127.0.0.1:8443/updates/latest.json")});
    ASSERT_EQ(problems.size(), 1);  // plain http is refused
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("--media-origin")));
    const ApiConfig config = ApiConfig::fromEnvironment();
    EXPECT_EQ(config.apiOrigin().toString(), QStringLiteral("https://127.0.0.1:8443"));
    EXPECT_EQ(config.mediaOrigin().toString(), QStringLiteral("https://media.verdane.app"));
    EXPECT_EQ(config.updateManifestUrl().toString(), QStringLiteral("https://127.0.0.1:8443/updates/latest.json"));

    EXPECT_EQ(applyEndpointOptions({QStringLiteral("verdane_app"), QStringLiteral("--update-manifest")}).size(), 1);
    for (const char* name : {"VERDANE_API_ORIGIN", "VERDANE_MEDIA_ORIGIN", "VERDANE_UPDATE_MANIFEST_URL"}) {
        qunsetenv(name);
    }
}

}  // namespace
}  // namespace verdane
