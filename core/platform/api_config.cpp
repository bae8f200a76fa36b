/*
 * Settles which https origins, update manifest address and signing key the program uses, and tests
 * addresses against those origins. Each setting comes from an environment variable when its text
 * passes the matching parse, else from the built-in value; a refused text falls back without any
 * report. The checks then compare whole origins, never text prefixes.
 */
#include "core/platform/api_config.h"

#include <QStringTokenizer>

namespace verdane {

namespace {

const HttpsOrigin kApiOrigin{QStringLiteral("api.verdane.app")};
const HttpsOrigin kMediaOrigin{QStringLiteral("media.verdane.app")};

bool isHttpsAt(const QUrl& uri, const HttpsOrigin& origin) {
    return uri.isValid() && uri.scheme() == QLatin1String("https") &&
           uri.host().compare(origin.host, Qt::CaseInsensitive) == 0 && uri.port(443) == origin.port;
}

// The private half is kept by the release process, never with the sources.
const char kBuiltInUpdatePublicKey[] = "XHemgJLoANI2ZfyB+OdY/4397JRLKE4aeEd/wgP5FV0=";
const char kBuiltInUpdateKeyId[] = "verdane-release-1";

HttpsOrigin environmentOrigin(const char* name, const HttpsOrigin& fallback) {
    return HttpsOrigin::parse(qEnvironmentVariable(name)).value_or(fallback);
}

}  // namespace

QString HttpsOrigin::toString() const {
    QString text = QStringLiteral("https://") + host;
    if (port != 443) {
        text += QLatin1Char(':') + QString::number(port);
    }
    return text;
}

// Accepts a bare origin only: one trailing "/" is tolerated and dropped, while a longer path, a
// query, a fragment or user information gives nullopt.
std::optional<HttpsOrigin> HttpsOrigin::parse(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() || url.hasFragment()) {
        return std::nullopt;
    }
    return HttpsOrigin{url.host(), url.port(443)};
}

std::optional<UpdateSigningKey> UpdateSigningKey::parse(const QString& publicKey, const QString& keyId) {
    if (keyId.trimmed().isEmpty() || keyId.trimmed() != keyId) {
        return std::nullopt;
    }
    // Decoding stops at the first bad character instead of skipping it; the key must then be
    // exactly 32 bytes, which is 44 characters of padded base64.
    const auto decoded = QByteArray::fromBase64Encoding(publicKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32) {
        return std::nullopt;
    }
    return UpdateSigningKey{publicKey, keyId};
}

UpdateSigningKey UpdateSigningKey::builtIn() {
    return UpdateSigningKey{QString::fromLatin1(kBuiltInUpdatePublicKey), QString::fromLatin1(kBuiltInUpdateKeyId)};
}

ApiConfig::ApiConfig(HttpsOrigin apiOrigin, HttpsOrigin mediaOrigin, QUrl updateManifestUrl,
                     UpdateSigningKey updateKey)
    : apiOrigin_(std::move(apiOrigin)),
      mediaOrigin_(std::move(mediaOrigin)),
      updateManifestUrl_(std::move(updateManifestUrl)),
      updateKey_(std::move(updateKey)) {}

// The key and its id are replaced together: if either is refused, both built-in values are used,
// so an id never goes with the other source's key.
ApiConfig ApiConfig::fromEnvironment() {
    return ApiConfig(environmentOrigin("VERDANE_API_ORIGIN", kApiOrigin),
                     environmentOrigin("VERDANE_MEDIA_ORIGIN", kMediaOrigin),
                     parseUpdateManifestUrl(qEnvironmentVariable("VERDANE_UPDATE_MANIFEST_URL"))
                         .value_or(defaultUpdateManifestUrl()),
                     UpdateSigningKey::parse(qEnvironmentVariable("VERDANE_UPDATE_PUBLIC_KEY"),
                                             qEnvironmentVariable("VERDANE_UPDATE_KEY_ID"))
                         .value_or(UpdateSigningKey::builtIn()));
}

QUrl ApiConfig::defaultUpdateManifestUrl() { return QUrl(QStringLiteral("https://verdane.app/updates/latest.json")); }

// Unlike an origin, the manifest address may carry a path and a query.
std::optional<QUrl> ApiConfig::parseUpdateManifestUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasFragment()) {
        return std::nullopt;
    }
    return url;
}

QString ApiConfig::apiBaseUrl() const { return apiOrigin_.toString() + QStringLiteral("/api"); }

bool ApiConfig::isExpectedApiUri(const QUrl& uri) const {
    // path() decodes percent escapes by default, so "/api/%2e%2e/x" reaches the loop as
    // "/api/../x" and is refused.
    const QString path = uri.path();
    // The transport resolves "." and ".." segments (encoded ones too) before sending.
    bool dotSegment = false;
    for (const QStringView segment : QStringView(path).tokenize(u'/')) {
        dotSegment = dotSegment || segment == QLatin1String(".") || segment == QLatin1String("..");
    }
    // The slash in "/api/" matters: "/api/users" passes, "/apiary" does not.
    return isHttpsAt(uri, apiOrigin_) && !dotSegment &&
           (path == QLatin1String("/api") || path.startsWith(QLatin1String("/api/")));
}

// Any path on the media origin passes, but user information is refused.
bool ApiConfig::isExpectedMediaUrl(const QString& text) const {
    const QUrl url(text, QUrl::StrictMode);
    return url.userInfo().isEmpty() && isHttpsAt(url, mediaOrigin_);
}

}  // namespace verdane
