/*
 * Checks how command-line options and environment variables together set the ApiConfig. Each test
 * sets variables, calls applyEndpointOptions() and reads the effect back through
 * ApiConfig::fromEnvironment(), while the returned list tells how many problems were found. The
 * environment belongs to the whole process, so the tests set or unset the variables they rely on
 * and remove them at the end.
 */
#include "app/app_endpoint_options.h"
#include "core/platform/api_config.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(AppEndpointOptionsTest, OptionsOverrideTheEnvironmentAndBadValuesChangeNothing) {
    // Only the API origin is set; the other two are unset, so the config starts from their
    // defaults.
    qputenv("VERDANE_API_ORIGIN", "https://env.example:9000");
    qunsetenv("VERDANE_MEDIA_ORIGIN");
    qunsetenv("VERDANE_UPDATE_MANIFEST_URL");
    EXPECT_EQ(ApiConfig::fromEnvironment().apiOrigin().toString(), QStringLiteral("https://env.example:9000"));
    EXPECT_EQ(ApiConfig::fromEnvironment().updateManifestUrl(), ApiConfig::defaultUpdateManifestUrl());

    // Three options with one bad value in the middle: the other two must still take effect.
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

    // An option at the end without its value is one problem too.
    EXPECT_EQ(applyEndpointOptions({QStringLiteral("verdane_app"), QStringLiteral("--update-manifest")}).size(), 1);
    for (const char* name : {"VERDANE_API_ORIGIN", "VERDANE_MEDIA_ORIGIN", "VERDANE_UPDATE_MANIFEST_URL"}) {
        qunsetenv(name);
    }
}

TEST(AppEndpointOptionsTest, TheUpdateKeyAndItsIdAreTakenOnlyTogether) {
    // Both keys are 32 bytes before encoding; they differ so that a replaced key can be told from
    // the earlier one.
    const QString key = QString::fromLatin1(QByteArray(32, '\x07').toBase64());
    const QString otherKey = QString::fromLatin1(QByteArray(32, '\x09').toBase64());
    qputenv("VERDANE_UPDATE_PUBLIC_KEY", key.toUtf8());
    qunsetenv("VERDANE_UPDATE_KEY_ID");
    EXPECT_EQ(ApiConfig::fromEnvironment().updateKey().keyId, UpdateSigningKey::builtIn().keyId)
        << "a key without its id replaced the built-in key";
    qputenv("VERDANE_UPDATE_KEY_ID", "env-key");
    EXPECT_EQ(ApiConfig::fromEnvironment().updateKey().publicKey, key);
    EXPECT_EQ(ApiConfig::fromEnvironment().updateKey().keyId, QStringLiteral("env-key"));

    struct Case {
        QStringList arguments;
        int problems;
        QString keyId;  // in effect afterwards
    };
    // One byte short of the 32 of the other keys.
    const QString shortKey = QString::fromLatin1(QByteArray(31, '\x01').toBase64());
    // The cases share one environment and run in order. The first four are refused with one
    // problem each and must leave env-key in effect; the last gives the id before the key, is
    // accepted and replaces env-key, so it has to stay last.
    for (const Case& c : {
             Case{{QStringLiteral("--update-public-key"), otherKey}, 1, QStringLiteral("env-key")},
             Case{{QStringLiteral("--update-key-id"), QStringLiteral("lone")}, 1, QStringLiteral("env-key")},
             Case{{QStringLiteral("--update-public-key"), shortKey, QStringLiteral("--update-key-id"),
                   QStringLiteral("short")},
                  1, QStringLiteral("env-key")},
             Case{{QStringLiteral("--update-public-key"), QStringLiteral("not base64!"),
                   QStringLiteral("--update-key-id"), QStringLiteral("bad")},
                  1, QStringLiteral("env-key")},
             Case{{QStringLiteral("--update-key-id"), QStringLiteral("option-key"),
                   QStringLiteral("--update-public-key"), otherKey},
                  0, QStringLiteral("option-key")},
         }) {
        QStringList arguments{QStringLiteral("verdane_app")};
        arguments.append(c.arguments);
        EXPECT_EQ(applyEndpointOptions(arguments).size(), c.problems) << arguments.join(' ').toStdString();
        EXPECT_EQ(ApiConfig::fromEnvironment().updateKey().keyId, c.keyId) << arguments.join(' ').toStdString();
    }
    // The loop compares ids only; this proves that the key came along with the id.
    EXPECT_EQ(ApiConfig::fromEnvironment().updateKey().publicKey, otherKey);
    qunsetenv("VERDANE_UPDATE_PUBLIC_KEY");
    qunsetenv("VERDANE_UPDATE_KEY_ID");
    // With both variables gone the built-in key is back, even after accepted options.
    EXPECT_EQ(ApiConfig::fromEnvironment().updateKey().publicKey, UpdateSigningKey::builtIn().publicKey);
}

}  // namespace
}  // namespace verdane
