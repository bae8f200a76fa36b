#include "core/diagnostics/diagnostic_sanitizers.h"

#include "core/utils/patterns/anchored_expression.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace verdane {

namespace {

// Whole-text match. A plain "^...$" would also accept a trailing line feed.
bool matchesFully(const QRegularExpression& pattern, const QString& text) { return pattern.match(text).hasMatch(); }

const QRegularExpression& codePattern() {
    static const QRegularExpression pattern = anchoredExpression("[A-Z][A-Z_]{1,79}");
    return pattern;
}

const QRegularExpression& versionPattern() {
    static const QRegularExpression pattern = anchoredExpression("(?:[0-9][0-9A-Za-z.+_-]{0,49}|unavailable)");
    return pattern;
}

const QRegularExpression& idPattern() {
    static const QRegularExpression pattern = anchoredExpression("[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}");
    return pattern;
}

#define VERDANE_STACK_LOCATION "verdane/[A-Za-z0-9_/]+(?:\\.g)?\\.(?:cpp|h):[0-9]{1,7}:[0-9]{1,5}"

const QRegularExpression& stackLocationPattern() {
    static const QRegularExpression pattern = anchoredExpression(VERDANE_STACK_LOCATION);
    return pattern;
}

const QRegularExpression& stackLocationScan() {
    static const QRegularExpression pattern(QStringLiteral("(?<![A-Za-z0-9_])" VERDANE_STACK_LOCATION "(?![0-9])"));
    return pattern;
}

#undef VERDANE_STACK_LOCATION

const QStringList& signInNames() {
    static const QStringList names{
        "login",        "loginByCode",         "register",      "sendVerificationCode", "verifyCode",
        "refreshToken", "resetPasswordByCode", "changePassword"};
    return names;
}

const QStringList& sessionNames() {
    static const QStringList names{"refresh", "logout", "logout-all"};
    return names;
}

const QStringList& routeFamilies() {
    static const QStringList families{"auth",
                                      "users",
                                      "user",
                                      "courses",
                                      "checkins",
                                      "inspirations",
                                      "course-ai-consents",
                                      "course-summaries",
                                      "course-chat",
                                      "team-summaries",
                                      "service-points",
                                      "practice",
                                      "actions",
                                      "goals",
                                      "commitments",
                                      "messages",
                                      "notifications",
                                      "push",
                                      "ai",
                                      "app",
                                      "tavix",
                                      "seeds",
                                      "llm",
                                      "files",
                                      "admin"};
    return families;
}

const QString kOtherRoute = QStringLiteral("<other>");
const QString kPingRoute = QStringLiteral("/api/diagnostics/ping");

// The decoded path segments, as a URI library reports them: the leading slash
// dropped, empty segments kept. nullopt when a segment is not valid UTF-8.
std::optional<QStringList> pathSegments(const QUrl& uri) {
    QString path = uri.path(QUrl::FullyEncoded);
    if (path.startsWith(QLatin1Char('/'))) {
        path.remove(0, 1);
    }
    QStringList segments;
    if (path.isEmpty()) {
        return segments;
    }
    for (const QString& encoded : path.split(QLatin1Char('/'))) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toLatin1());
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString segment = decoder.decode(bytes);
        if (decoder.hasError()) {
            return std::nullopt;
        }
        segments << segment;
    }
    return segments;
}

}  // namespace

std::optional<QString> safeCode(const QString& value) {
    if (matchesFully(codePattern(), value)) {
        return value;
    }
    return std::nullopt;
}

std::optional<QString> safeCode(const Json& value) {
    return value.is_string() ? safeCode(json::toQt(value.get<std::string>())) : std::nullopt;
}

std::optional<QString> safeVersion(const QString& value) {
    if (matchesFully(versionPattern(), value)) {
        return value;
    }
    return std::nullopt;
}

std::optional<QString> safeVersion(const Json& value) {
    return value.is_string() ? safeVersion(json::toQt(value.get<std::string>())) : std::nullopt;
}

QString safeMethod(const QString& method) {
    static const QStringList methods{"GET",     "POST", "PUT", "PATCH", "DELETE", "HEAD",
                                     "OPTIONS", "DNS",  "TCP", "TLS",   "LOCAL"};
    return methods.contains(method) ? method : QStringLiteral("OTHER");
}

std::optional<QString> validId(const QString& value) {
    if (matchesFully(idPattern(), value)) {
        return value.toLower();
    }
    return std::nullopt;
}

std::optional<QString> validId(const Json& value) {
    return value.is_string() ? validId(json::toQt(value.get<std::string>())) : std::nullopt;
}

QString safeRoute(const QUrl& uri) {
    const std::optional<QStringList> found = pathSegments(uri);
    if (!found) {
        return kOtherRoute;
    }
    const QStringList& segments = *found;
    const bool underApi = !segments.isEmpty() && segments[0] == QLatin1String("api");
    if (underApi && segments.size() == 3 && segments[1] == QLatin1String("auth") &&
        signInNames().contains(segments[2])) {
        return QStringLiteral("/api/auth/") + segments[2];
    }
    if (underApi && segments.size() == 4 && segments[1] == QLatin1String("auth") &&
        segments[2] == QLatin1String("sessions") && sessionNames().contains(segments[3])) {
        return QStringLiteral("/api/auth/sessions/") + segments[3];
    }
    if (uri.path(QUrl::FullyEncoded) == kPingRoute) {
        return kPingRoute;
    }
    if (segments.size() < 2) {
        return kOtherRoute;
    }
    if (underApi && routeFamilies().contains(segments[1])) {
        return QStringLiteral("/api/") + segments[1] + QStringLiteral("/*");
    }
    return kOtherRoute;
}

const QSet<QString>& routeTemplates() {
    static const QSet<QString> templates = [] {
        QSet<QString> all{kOtherRoute, kPingRoute};
        for (const QString& name : signInNames()) {
            all.insert(QStringLiteral("/api/auth/") + name);
        }
        for (const QString& name : sessionNames()) {
            all.insert(QStringLiteral("/api/auth/sessions/") + name);
        }
        for (const QString& family : routeFamilies()) {
            all.insert(QStringLiteral("/api/") + family + QStringLiteral("/*"));
        }
        return all;
    }();
    return templates;
}

QString safeRoute(const QString& uriText) {
    // Events mostly carry a template already; it needs no URI parse.
    if (routeTemplates().contains(uriText)) {
        return uriText;
    }
    const QUrl uri(uriText);
    return safeRoute(uri.isValid() ? uri : QUrl());
}

QStringList safeStackLocations(const QString& trace) {
    QStringList locations;
    auto matches = stackLocationScan().globalMatch(trace);
    while (matches.hasNext() && locations.size() < kMaximumStackLocations) {
        locations << matches.next().captured(0);
    }
    return locations;
}

bool isStackLocation(const QString& text) { return matchesFully(stackLocationPattern(), text); }

}  // namespace verdane
