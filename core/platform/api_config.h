#pragma once
// The endpoints the client may reach: the API origin, the media origin and
// the update manifest, all https. Built-in settings; VERDANE_API_ORIGIN and
// VERDANE_MEDIA_ORIGIN ("https://host" or "https://host:port") and
// VERDANE_UPDATE_MANIFEST_URL replace them, which is how tests and demos
// point the client at the local test service.
#include <QString>
#include <QUrl>

#include <optional>

namespace verdane {

struct HttpsOrigin {
    QString host;
    int port = 443;

    // "https://host", with ":port" unless it is 443.
    QString toString() const;
    // An https origin without user information, path, query or fragment; nullopt otherwise.
    static std::optional<HttpsOrigin> parse(const QString& text);
};

class ApiConfig {
public:
    ApiConfig(HttpsOrigin apiOrigin, HttpsOrigin mediaOrigin, QUrl updateManifestUrl = defaultUpdateManifestUrl());
    // The built-in origins, or those of the environment where set and valid.
    static ApiConfig fromEnvironment();

    const HttpsOrigin& apiOrigin() const { return apiOrigin_; }
    const HttpsOrigin& mediaOrigin() const { return mediaOrigin_; }
    const QUrl& updateManifestUrl() const { return updateManifestUrl_; }
    static QUrl defaultUpdateManifestUrl();
    // An https URL without user information or fragment; nullopt otherwise.
    static std::optional<QUrl> parseUpdateManifestUrl(const QString& text);
    // The API origin followed by "/api".
    QString apiBaseUrl() const;

    // https, the API host, the origin's port (no port written counts as 443),
    // and the path "/api" or below it, with no "." or ".." segment.
    bool isExpectedApiUri(const QUrl& uri) const;
    // Parses; https, no user information, the media host and the origin's port.
    bool isExpectedMediaUrl(const QString& text) const;

private:
    HttpsOrigin apiOrigin_;
    HttpsOrigin mediaOrigin_;
    QUrl updateManifestUrl_;
};

}  // namespace verdane
