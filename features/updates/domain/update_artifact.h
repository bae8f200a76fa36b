#pragma once
// One published installer of the manifest and the rules it must meet.
#include "core/json/json.h"

#include <QMap>
#include <QString>
#include <QUrl>

namespace verdane {

class UpdateTrust;

struct UpdateArtifact {
    QString platform;
    QString architecture;
    QString packageName;
    QString version;
    QString sha256;
    qint64 build = 0;
    qint64 minimumSystem = 0;
    qint64 size = 0;
    QUrl url;
    QMap<QString, QString> notes;

    // Every failure is UpdateFailure "UPDATE_MANIFEST_INVALID".
    static UpdateArtifact fromJson(const Json& object, const UpdateTrust& trust);
    // https, the update host and its port, no user information, query or
    // fragment, and a path "/downloads/verdane-….apk|exe|dmg".
    static bool trustedDownload(const QUrl& address, const UpdateTrust& trust);
    // The installer's path on the update host:
    // "/downloads/verdane-" + platform in lower case + "-v" + version + "-" + architecture + "." + extension.
    static QString artifactPath(const QString& platform, const QString& version, const QString& architecture);
    // "apk", "exe" or "dmg"; empty for any other platform.
    static QString extensionFor(const QString& platform);

    // The last segment of the address's path.
    QString filename() const;
    // The cache's name of the installer: its SHA-256 digits, ".", its extension.
    QString cacheName() const;

    bool operator==(const UpdateArtifact&) const = default;
};

}  // namespace verdane
