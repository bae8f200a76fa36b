/*
 * Tests which installer a machine is offered and which download addresses are accepted. One table
 * pairs manifest addresses with installer addresses for trustedDownload, a second pairs hosts with
 * artifacts for forHost, and a last test feeds UpdateHost::fromJson incomplete or wrongly typed
 * maps. The helpers artifact and host fill in matching defaults, so a row spells out little beyond
 * what decides its result.
 */
#include "features/updates/domain/update_artifact.h"

#include "core/error/platform_errors.h"

#include "features/updates/domain/update_failure.h"
#include "features/updates/domain/update_manifest.h"
#include "features/updates/domain/update_trust.h"

#include <gtest/gtest.h>

#include <optional>

namespace verdane {
namespace {

// The signing key is the same for every row, so the results differ only through the two addresses.
UpdateTrust trustAt(const char* manifest) {
    return UpdateTrust(QUrl(QString::fromLatin1(manifest)), UpdateSigningKey::builtIn());
}

TEST(UpdateArtifactTest, OnlyInstallerAddressesOfTheUpdateOriginAreTrusted) {
    struct Case {
        const char* manifest;
        const char* address;
        bool trusted;
    };
    // Scheme, host and effective port must match those of the manifest. Host case is ignored and
    // :443 equals the https default, so both pass, while 8443 fails against verdane.app. For a
    // manifest on port 8443 it is the reverse: an address without a port means 443 and fails. User
    // info, a fragment or a query is refused, even a bare "?" with nothing after it. The path must
    // lie directly in /downloads/, and the lower-case file name must end in a known installer
    // extension.
    const Case cases[] = {
        {"https://verdane.app/updates/latest.json", "https://verdane.app/downloads/verdane-windows-v1.4.2-x64.exe", true},
        {"https://verdane.app/updates/latest.json", "https://VERDANE.app/downloads/verdane-macos-v1.0.0-universal.dmg",
         true},
        {"https://verdane.app/updates/latest.json", "https://verdane.app:443/downloads/verdane-android-v1.0.0-universal.apk",
         true},
        {"https://verdane.app/updates/latest.json", "https://verdane.app:8443/downloads/verdane-windows-v1.4.2-x64.exe",
         false},
        {"https://127.0.0.1:8443/updates/latest.json", "https://127.0.0.1:8443/downloads/verdane-windows-v1.4.2-x64.exe",
         true},
        {"https://127.0.0.1:8443/updates/latest.json", "https://127.0.0.1/downloads/verdane-windows-v1.4.2-x64.exe",
         false},
        {"https://verdane.app/updates/latest.json", "http://verdane.app/downloads/verdane-windows-v1.4.2-x64.exe", false},
        {"https://verdane.app/updates/latest.json", "https://user@verdane.app/downloads/verdane-windows-v1.4.2-x64.exe",
         false},
        {"https://verdane.app/updates/latest.json", "https://verdane.app/downloads/verdane-windows-v1.4.2-x64.exe?a",
         false},
        {"https://verdane.app/updates/latest.json", "https://verdane.app/downloads/verdane-windows-v1.4.2-x64.exe?", false},
        {"https://verdane.app/updates/latest.json", "https://verdane.app/downloads/verdane-windows-v1.4.2-x64.exe#f",
         false},
        {"https://verdane.app/updates/latest.json", "https://verdane.app/downloads/verdane-windows-v1.4.2-x64.msi", false},
        {"https://verdane.app/updates/latest.json", "https://verdane.app/downloads/Verdane-windows-v1.4.2-x64.exe", false},
        {"https://verdane.app/updates/latest.json", "https://verdane.app/downloads/sub/verdane-windows-v1.exe", false},
        {"https://verdane.app/updates/latest.json", "https://verdane.app/updates/latest.json", false},
        {"https://verdane.app/updates/latest.json", "https://evil.example/downloads/verdane-windows-v1.4.2-x64.exe", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpdateArtifact::trustedDownload(QUrl(QString::fromLatin1(c.address)), trustAt(c.manifest)), c.trusted)
            << c.manifest << " / " << c.address;
    }
}

// The default minimumSystem of 10 equals the system version that host reports, so the requirement
// is just met unless a row raises it. Fields such as url and notes keep their defaults, as
// choosing an installer in these rows does not depend on them.
UpdateArtifact artifact(const char* platform, const char* architecture, qint64 build, qint64 minimumSystem = 10) {
    UpdateArtifact a;
    a.platform = QString::fromLatin1(platform);
    a.architecture = QString::fromLatin1(architecture);
    a.packageName = kUpdatePackageName;
    a.version = QStringLiteral("1.2.3");
    a.build = build;
    a.minimumSystem = minimumSystem;
    return a;
}

UpdateHost host(const char* platform, const char* architecture, qint64 build, const char* channel = "website",
                const char* package = "com.hollowmere.verdane") {
    // The fields are filled by position and five of them are strings, so swapping two would still
    // compile. The order is platform, architecture, package, version, channel, build, system
    // version.
    return UpdateHost{QString::fromLatin1(platform), QString::fromLatin1(architecture), QString::fromLatin1(package),
                      QStringLiteral("1.0.0"),        QString::fromLatin1(channel),      build,
                      10};
}

TEST(UpdateManifestTest, ForHostPicksTheOneInstallerOfThisBuildOrSaysWhyNot) {
    struct Case {
        const char* name;
        QList<UpdateArtifact> artifacts;
        UpdateHost host;
        // The lowest build the caller accepts, with 0 for no demand. With 120 demanded, an
        // artifact of build 119 gives notPublished although it is newer than the host's build 100.
        qint64 minimumBuild;
        // An architecture when an artifact is expected, "" for none (up to date), else the failure code.
        QString expected;
    };
    // The builds differ by architecture, so an x64 host on build 120 must count as up to date even
    // though the arm64 installer has build 121.
    const QList<UpdateArtifact> both{artifact("WINDOWS", "x64", 120), artifact("WINDOWS", "arm64", 121)};
    // Only a strictly higher build is offered: host build 119 gets 120, while 120 and 130 get
    // nothing. A minimumSystem of 11 against a host on 10 gives systemUnsupported. An arm64 Mac
    // can use both a universal and an arm64 installer, so a manifest holding both is ambiguous and
    // gives manifestInvalid, with no preference for the higher build.
    const Case cases[] = {
        {"x64 host", both, host("WINDOWS", "x64", 100), 0, QStringLiteral("x64")},
        {"arm64 host", both, host("WINDOWS", "arm64", 100), 0, QStringLiteral("arm64")},
        {"one build lower", both, host("WINDOWS", "x64", 119), 0, QStringLiteral("x64")},
        {"the same build", both, host("WINDOWS", "x64", 120), 0, QString()},
        {"a newer build", both, host("WINDOWS", "x64", 130), 0, QString()},
        {"a store build", both, host("WINDOWS", "x64", 100, "store"), 0, updateCode::buildUnsupported},
        {"an unsupported platform", both, host("LINUX", "x64", 100), 0, updateCode::buildUnsupported},
        {"another package", both, host("WINDOWS", "x64", 100, "website", "com.example"), 0, updateCode::notPublished},
        {"no installer for macOS", both, host("MACOS", "universal", 100), 0, updateCode::notPublished},
        {"a universal macOS installer", {artifact("MACOS", "universal", 120)}, host("MACOS", "arm64", 100), 0,
         QStringLiteral("universal")},
        {"the website lags the demanded build", {artifact("WINDOWS", "x64", 119)}, host("WINDOWS", "x64", 100), 120,
         updateCode::notPublished},
        {"the demanded build is there", {artifact("WINDOWS", "x64", 120)}, host("WINDOWS", "x64", 100), 120,
         QStringLiteral("x64")},
        {"a newer system needed", {artifact("WINDOWS", "x64", 120, 11)}, host("WINDOWS", "x64", 100), 0,
         updateCode::systemUnsupported},
        {"two candidates", {artifact("MACOS", "universal", 120), artifact("MACOS", "arm64", 121)},
         host("MACOS", "arm64", 100), 0, updateCode::manifestInvalid},
    };
    for (const Case& c : cases) {
        // The expiry lies a day ahead of the real clock, so no row deals with an expired manifest.
        const UpdateManifest manifest{c.artifacts, QDateTime::currentDateTimeUtc().addDays(1)};
        QString outcome;
        try {
            const std::optional<UpdateArtifact> chosen = manifest.forHost(c.host, c.minimumBuild);
            // An installer, no update and a thrown failure all become one string, so a single
            // comparison covers them. This works because the artifacts in the table all have a
            // non-empty architecture.
            outcome = chosen ? chosen->architecture : QString();
        } catch (const UpdateFailure& failure) {
            outcome = failure.code();
        }
        EXPECT_EQ(outcome, c.expected) << c.name;
    }
}

TEST(UpdateHostTest, EverySevenKeysAreRequiredWithTheirTypes) {
    const UpdateHost complete = host("WINDOWS", "x64", 7);
    EXPECT_EQ(UpdateHost::fromJson(complete.toJson()).build, 7);
    for (const char* key : {"platform", "architecture", "packageName", "version", "channel", "build", "systemVersion"}) {
        // A fresh copy loses one key per pass, so the TypeError can only come from that key.
        QVariantMap missing = complete.toJson();
        missing.remove(QString::fromLatin1(key));
        EXPECT_THROW(UpdateHost::fromJson(missing), TypeError) << key;
    }
    QVariantMap wrong = complete.toJson();
    // 7.0 is stored as a double. Its whole value does not help, because the stored type must be an
    // integer.
    wrong[QStringLiteral("build")] = 7.0;
    EXPECT_THROW(UpdateHost::fromJson(wrong), TypeError);
    // Starts again from the complete map; otherwise the wrong build left from the step before
    // could cause the throw by itself.
    wrong = complete.toJson();
    wrong[QStringLiteral("channel")] = 1;
    EXPECT_THROW(UpdateHost::fromJson(wrong), TypeError);
}

}  // namespace
}  // namespace verdane
