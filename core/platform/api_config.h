#pragma once
// The endpoints the client may reach: the API origin, the media origin and
// the update manifest, all https, and the key that signs update manifests.
// Built-in settings; VERDANE_API_ORIGIN and VERDANE_MEDIA_ORIGIN
// ("https://host" or "https://host:port"), VERDANE_UPDATE_MANIFEST_URL, and
// VERDANE_UPDATE_PUBLIC_KEY with VERDANE_UPDATE_KEY_ID (only both together)
// replace them, which is how tests and demos point the client at the local
// test service.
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

// The Ed25519 public key that update manifests must be signed with (standard
// base64 of 32 bytes) and the identifier the manifests name it by.
struct UpdateSigningKey {
    QString publicKey;
    QString keyId;

    // Both present, the key the base64 of exactly 32 bytes; nullopt otherwise.
    static std::optional<UpdateSigningKey> parse(const QString& publicKey, const QString& keyId);
    static UpdateSigningKey builtIn();
};

class ApiConfig {
public:
    ApiConfig(HttpsOrigin apiOrigin, HttpsOrigin mediaOrigin, QUrl updateManifestUrl = defaultUpdateManifestUrl(),
              UpdateSigningKey updateKey = UpdateSigningKey::builtIn());
    // The built-in origins, or those of the environment where set and valid.
    static ApiConfig fromEnvironment();

    const HttpsOrigin& apiOrigin() const { return apiOrigin_; }
    const HttpsOrigin& mediaOrigin() const { return mediaOrigin_; }
    const QUrl& updateManifestUrl() const { return updateManifestUrl_; }
    const UpdateSigningKey& updateKey() const { return updateKey_; }
    // The most bytes an API answer read whole may hold once decompressed;
    // a longer one fails before it is decoded (16 MiB unless set).
    qint64 maxAnswerBytes() const { return maxAnswerBytes_; }
    void setMaxAnswerBytes(qint64 bytes) { maxAnswerBytes_ = bytes; }
    static constexpr qint64 kDefaultMaxAnswerBytes = 16 * 1024 * 1024;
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
    UpdateSigningKey updateKey_;
    qint64 maxAnswerBytes_ = kDefaultMaxAnswerBytes;
};

}  // namespace verdane
