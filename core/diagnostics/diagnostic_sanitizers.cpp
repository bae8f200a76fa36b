/*
 * Reduces untrusted text to a small set of allowed forms. The optional-returning validators pass a
 * value that fits its shape and give nullopt otherwise, while methods and routes fall back to a
 * fixed word. Routes are split into decoded segments and matched against the name lists, and the
 * same lists build the set of templates, so a stored template is recognised without parsing. Stack
 * traces are scanned with a pattern that shares its core with the whole-text check.
 */
#include "core/diagnostics/diagnostic_sanitizers.h"

#include "core/patterns/anchored_expression.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace verdane {

namespace {

// Whole-text match. A plain "^...$" would also accept a trailing line feed.
bool matchesFully(const QRegularExpression& pattern, const QString& text) { return pattern.match(text).hasMatch(); }

// The shapes below are checked character by character: they run for every
// event of every request, where a regular expression costs several times more.
bool isUpperOrUnderscore(QChar c) { return (c >= u'A' && c <= u'Z') || c == u'_'; }

bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool isVersionCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' || c == u'+' ||
           c == u'_' || c == u'-';
}

// "[A-Z][A-Z_]{1,79}"
bool isCode(const QString& text) {
    // The size test comes first, so text[0] is never read from an empty string. One capital alone
    // is too short: "A" fails, "OK" passes.
    if (text.size() < 2 || text.size() > 80 || text[0] < u'A' || text[0] > u'Z') {
        return false;
    }
    return std::all_of(text.cbegin() + 1, text.cend(), isUpperOrUnderscore);
}

// "[0-9][0-9A-Za-z.+_-]{0,49}" or "unavailable"
bool isVersion(const QString& text) {
    // Starts with a letter, so the digit rule below would refuse it.
    if (text == QLatin1String("unavailable")) {
        return true;
    }
    if (text.isEmpty() || text.size() > 50 || text[0] < u'0' || text[0] > u'9') {
        return false;
    }
    return std::all_of(text.cbegin() + 1, text.cend(), isVersionCharacter);
}

// "[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}"
bool isUuid(const QString& text) {
    // 32 hex digits and 4 hyphens. With the length fixed here, the loop only has to check what
    // stands at each index.
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 8+1+4 = 13, 18 and 23.
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? text[i] != u'-' : !isHexDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// One text for both patterns below, so what the scan extracts and what the whole-text check
// accepts change together.
#define VERDANE_STACK_LOCATION "verdane/[A-Za-z0-9_/]+(?:\\.g)?\\.(?:cpp|h):[0-9]{1,7}:[0-9]{1,5}"

const QRegularExpression& stackLocationPattern() {
    static const QRegularExpression pattern = anchoredExpression(VERDANE_STACK_LOCATION);
    return pattern;
}

const QRegularExpression& stackLocationScan() {
    // The lookbehind refuses a start inside a longer word, as in "myverdane/a.cpp:1:2". The
    // lookahead stops a long column from being cut short: for ":10:123456" the match would have to
    // end after at most five digits, a digit still follows, and nothing is taken.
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

// Second path segments that may appear in a template. A name added here is accepted by safeRoute
// and enters routeTemplates as well.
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
    // Split while still encoded, then decode each part: "/api/auth%2Flogin" stays two segments,
    // "api" and "auth/login", instead of turning into the three of a sign-in path.
    QString path = uri.path(QUrl::FullyEncoded);
    if (path.startsWith(QLatin1Char('/'))) {
        path.remove(0, 1);
    }
    QStringList segments;
    // Splitting an empty path would give one empty segment, so "" and "/" return an empty list
    // here.
    if (path.isEmpty()) {
        return segments;
    }
    for (const QString& encoded : path.split(QLatin1Char('/'))) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toLatin1());
        // Stateless makes a multi-byte sequence cut off at the end of a segment an error, rather
        // than input waiting for more bytes.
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
    if (isCode(value)) {
        return value;
    }
    return std::nullopt;
}

std::optional<QString> safeCode(const Json& value) {
    // The type is tested first because get<std::string>() throws on a JSON value that is not a
    // string.
    return value.is_string() ? safeCode(json::toQt(value.get<std::string>())) : std::nullopt;
}

std::optional<QString> safeVersion(const QString& value) {
    if (isVersion(value)) {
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
    // The comparison is case-sensitive, so "get" becomes "OTHER".
    return methods.contains(method) ? method : QStringLiteral("OTHER");
}

std::optional<QString> validId(const QString& value) {
    if (!isUuid(value)) {
        return std::nullopt;
    }
    // After isUuid the only possible capitals are A to F. An id already in lower case is returned
    // as it is, and two spellings of one id come out equal.
    const bool lower = std::none_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'A' && c <= u'F'; });
    return lower ? value : value.toLower();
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
    // Compares the encoded path as a whole, so a percent-encoded spelling of it does not match.
    if (uri.path(QUrl::FullyEncoded) == kPingRoute) {
        return kPingRoute;
    }
    // Guards the read of segments[1] below.
    if (segments.size() < 2) {
        return kOtherRoute;
    }
    if (underApi && routeFamilies().contains(segments[1])) {
        return QStringLiteral("/api/") + segments[1] + QStringLiteral("/*");
    }
    return kOtherRoute;
}

const QSet<QString>& routeTemplates() {
    // Built on the first call from the lists safeRoute matches against. A new form of result in
    // safeRoute needs its counterpart here.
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
    // An empty QUrl has no segments and therefore ends as "<other>".
    return safeRoute(uri.isValid() ? uri : QUrl());
}

QStringList safeStackLocations(const QString& trace) {
    QStringList locations;
    auto matches = stackLocationScan().globalMatch(trace);
    // The iterator finds matches one at a time, so scanning a long trace stops once the limit is
    // reached.
    while (matches.hasNext() && locations.size() < kMaximumStackLocations) {
        locations << matches.next().captured(0);
    }
    return locations;
}

bool isStackLocation(const QString& text) { return matchesFully(stackLocationPattern(), text); }

}  // namespace verdane
