/*
 * Turns one manifest entry into an `UpdateArtifact`, failing with `manifestInvalid` when a field
 * breaks a rule. `fromJson` reads the fields, checks them against each other and against the trust
 * settings, and stores the address only once it matches the path built from platform, version and
 * architecture. The file and cache names are later derived from that address and the digest.
 */
#include "features/updates/domain/update_artifact.h"

#include "features/updates/domain/update_failure.h"
#include "features/updates/domain/update_host.h"
#include "features/updates/domain/update_json_rules.h"
#include "features/updates/domain/update_trust.h"

#include <QRegularExpression>

namespace verdane {
namespace {

constexpr qsizetype kTextLimit = 2000;
constexpr qsizetype kNotesLimit = 16000;

[[noreturn]] void invalid() { throw UpdateFailure(updateCode::manifestInvalid); }

QString requiredText(const Json& object, const char* key) {
    std::optional<QString> value = updateJson::text(object, key, 1, kTextLimit);
    if (!value) {
        invalid();
    }
    return *value;
}

// Both bounds are inclusive, and a missing value fails like one out of range.
qint64 requiredInteger(const Json& object, const char* key, qint64 minimum, qint64 maximum) {
    const std::optional<qint64> value = updateJson::integer(object, key);
    if (!value || *value < minimum || *value > maximum) {
        invalid();
    }
    return *value;
}

// Anchoring makes the pattern cover the whole text: "1.2.3" passes the version pattern,
// "1.2.3-beta" does not.
bool matchesWhole(const QString& text, const char* pattern) {
    const QRegularExpression expression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
    return expression.match(text).hasMatch();
}

// Any platform but Windows falls through to `universal`, so unknown platforms must be refused
// separately, as `fromJson` does through the empty extension.
bool architectureFits(const QString& platform, const QString& architecture) {
    if (platform == QLatin1String("WINDOWS")) {
        return architecture == QLatin1String("x64") || architecture == QLatin1String("arm64");
    }
    return architecture == QLatin1String("universal");
}

}  // namespace

QString UpdateArtifact::extensionFor(const QString& platform) {
    if (platform == QLatin1String("ANDROID")) {
        return QStringLiteral("apk");
    }
    if (platform == QLatin1String("WINDOWS")) {
        return QStringLiteral("exe");
    }
    if (platform == QLatin1String("MACOS")) {
        return QStringLiteral("dmg");
    }
    return {};
}

// For "WINDOWS", "1.2.3" and "x64" this gives "/downloads/verdane-windows-v1.2.3-x64.exe".
QString UpdateArtifact::artifactPath(const QString& platform, const QString& version, const QString& architecture) {
    return QStringLiteral("/downloads/verdane-") + platform.toLower() + QStringLiteral("-v") + version +
           QLatin1Char('-') + architecture + QLatin1Char('.') + extensionFor(platform);
}

// An address without a port counts as 443 when compared with the trusted port. The path is tested
// in encoded form, where neither a percent sign nor a further slash fits the pattern, so escaped
// characters and subfolders are refused.
bool UpdateArtifact::trustedDownload(const QUrl& address, const UpdateTrust& trust) {
    return address.isValid() && address.scheme() == QLatin1String("https") &&
           address.host().compare(trust.host(), Qt::CaseInsensitive) == 0 && address.port(443) == trust.port() &&
           address.userInfo().isEmpty() && !address.hasQuery() && !address.hasFragment() &&
           matchesWhole(address.path(QUrl::FullyEncoded), "/downloads/verdane-[a-z0-9.-]+\\.(apk|exe|dmg)");
}

UpdateArtifact UpdateArtifact::fromJson(const Json& object, const UpdateTrust& trust) {
    UpdateArtifact artifact;
    artifact.platform = requiredText(object, "platform");
    artifact.architecture = requiredText(object, "architecture");
    artifact.version = requiredText(object, "version");
    const QString packageName = requiredText(object, "packageName");
    artifact.sha256 = requiredText(object, "sha256");
    const QString url = requiredText(object, "url");
    const QUrl address(url, QUrl::TolerantMode);
    const QString extension = extensionFor(artifact.platform);
    if (extension.isEmpty() || !architectureFits(artifact.platform, artifact.architecture)) {
        invalid();
    }
    // `trustedDownload` accepts any well-formed installer name on the host; the path comparison
    // ties it to this entry. Version 1.2.4 with an address for 1.2.3 is therefore refused.
    if (!matchesWhole(artifact.version, "\\d+\\.\\d+\\.\\d+") || packageName != kUpdatePackageName ||
        !matchesWhole(artifact.sha256, "[0-9a-f]{64}") || !trustedDownload(address, trust) ||
        address.path(QUrl::FullyEncoded) != artifactPath(artifact.platform, artifact.version, artifact.architecture)) {
        invalid();
    }
    const auto notes = object.find("notes");
    // The object must be present but may be empty.
    if (notes == object.end() || !notes->is_object()) {
        invalid();
    }
    for (const auto& [language, text] : notes->items()) {
        if (!text.is_string()) {
            invalid();
        }
        const QString note = QString::fromStdString(text.get<std::string>());
        // The length counts UTF-16 units: 16000 is accepted, 16001 fails the whole entry.
        if (note.size() > kNotesLimit) {
            invalid();
        }
        artifact.notes.insert(QString::fromStdString(language), note);
    }
    artifact.build = requiredInteger(object, "build", 1, 2147483647);
    artifact.minimumSystem = requiredInteger(object, "minimumSystem", 1, 1000000);
    // The upper bound equals 750 × 1024 × 1024.
    artifact.size = requiredInteger(object, "size", 1, 786432000);
    artifact.url = address;
    artifact.packageName = kUpdatePackageName;
    return artifact;
}

QString UpdateArtifact::filename() const { return url.path().section(QLatin1Char('/'), -1); }

// Only the part after the last dot is kept, so the dots of the version do no harm:
// "verdane-windows-v1.2.3-x64.exe" gives the digest followed by ".exe". Artifacts with different
// digests thus get different cache files.
QString UpdateArtifact::cacheName() const {
    const QString name = filename();
    return sha256 + QLatin1Char('.') + name.section(QLatin1Char('.'), -1);
}

}  // namespace verdane
