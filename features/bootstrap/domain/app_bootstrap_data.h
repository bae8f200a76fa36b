#pragma once
// The bootstrap answer: an optional announcement and the client version
// policy (a forced update, an optional newer build, where to get it).
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

struct AppAnnouncement {
    QString announcementId;
    QString title;
    QString content;
    // Only "PUBLISHED" is ever shown.
    QString status;

    static AppAnnouncement fromJson(const Json& value);
    bool published() const { return status == QLatin1String("PUBLISHED"); }
    bool operator==(const AppAnnouncement&) const = default;
};

struct ClientVersionPolicy {
    qint64 minimumBuildNumber = 0;
    QString minimumVersion;
    std::optional<qint64> latestBuildNumber;
    std::optional<QString> latestVersion;
    std::optional<QString> updateUrl;
    std::optional<QString> updateMessage;
    bool forceUpdate = false;

    static ClientVersionPolicy fromJson(const Json& value);
    bool operator==(const ClientVersionPolicy&) const = default;
};

struct AppBootstrapData {
    std::optional<AppAnnouncement> announcement;
    ClientVersionPolicy versionPolicy;

    // Fails (FormatException) only for a time outside the representable range.
    static AppBootstrapData fromJson(const Json& data);
};

}  // namespace verdane
