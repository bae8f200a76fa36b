// How long a signed media URL is used, and which URLs are refused.
#include "core/network/media/media_url_policy.h"

#include "core/error/platform_errors.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Checks how long a fetched media URL may be reused and which URLs are turned down. A URL string
// and a fixed fetch time go into MediaUrlPolicy, and the expiry that comes back is compared in
// seconds from that time, so the wall clock plays no part. The second test uses an hour-long
// signature to check the origin rules and the exact moment a cached URL stops being usable.
const QDateTime kFetched(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);

QString signedAt(const char* date, const char* expires) {
    return QStringLiteral("https://media.verdane.app/a.png?X-Amz-Algorithm=AWS4&X-Amz-Date=%1&X-Amz-Expires=%2")
        .arg(QLatin1String(date), QLatin1String(expires));
}

TEST(MediaUrlPolicy, UsesASignedUrlAsLongAsItsSignatureAllowsMinusAMargin) {
    struct Case {
        const char* name;
        QString url;
        qint64 usableSeconds;
    };
    // The expected values fit a margin of a tenth of the time left, held between 1 and 300
    // seconds: 600 gives 60, 5 gives 1, and 3600 gives 300 instead of 360. The week-long signature
    // comes out at 518400, six days, which is also the result when the date or duration is
    // unusable.
    const QList<Case> cases = {
        {"one hour", signedAt("20261215T100000Z", "3600"), 3600 - 300},
        {"ten minutes", signedAt("20261215T100000Z", "600"), 600 - 60},
        {"five seconds", signedAt("20261215T100000Z", "5"), 4},
        {"seven days", signedAt("20261215T100000Z", "604800"), 518400},
        {"signed earlier", signedAt("20261215T095000Z", "3600"), 3000 - 300},
        {"no date", QStringLiteral("https://media.verdane.app/a.png?X-Amz-Expires=60"), 518400},
        {"zero seconds", signedAt("20261215T100000Z", "0"), 518400},
        {"extended date form", signedAt("2026-12-15T10:00:00Z", "600"), 518400},
        {"names in any case",
         QStringLiteral("https://media.verdane.app/a.png?x-amz-date=20261215T100000Z&x-amz-expires=600"), 540},
        {"first match counts",
         QStringLiteral(
             "https://media.verdane.app/a.png?X-Amz-Date=20261215T100000Z&X-Amz-Expires=600&X-Amz-Expires=9"),
         540},
        {"not a URL", QStringLiteral("https://media.verdane.app:99999/%zz"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kFetched.secsTo(MediaUrlPolicy::cacheExpiresAt(kFetched, c.url)), c.usableSeconds);
    }
}

TEST(MediaUrlPolicy, RefusesUrlsOutsideTheMediaHost) {
    const MediaUrlPolicy policy(
        ApiConfig(HttpsOrigin{QStringLiteral("api.verdane.app")}, HttpsOrigin{QStringLiteral("media.verdane.app")}));
    const QString good = signedAt("20261215T100000Z", "3600");
    EXPECT_EQ(policy.requireExpected(good), good);
    for (const QString& bad :
         {QStringLiteral("https://evil.example/a.png"), QStringLiteral("http://media.verdane.app/a.png"),
          QStringLiteral("https://user@media.verdane.app/a.png"),
          QStringLiteral("https://media.verdane.app:8443/a.png")}) {
        try {
            policy.requireExpected(bad);
            // Without this line a call that returns normally would pass unnoticed.
            ADD_FAILURE() << bad.toStdString();
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("服务器返回了非当前环境的 HTTPS 媒体 URL"));
        }
        // Asked at the fetch time itself, so age can't be the reason for the refusal.
        EXPECT_FALSE(policy.canUseCachedUrl(kFetched, bad, kFetched));
    }
    // 3600 minus 300 leaves 3300 seconds, and the end is exclusive: 3299 still counts, 3300
    // doesn't.
    EXPECT_TRUE(policy.canUseCachedUrl(kFetched, good, kFetched.addSecs(3299)));
    EXPECT_FALSE(policy.canUseCachedUrl(kFetched, good, kFetched.addSecs(3300)));
}

}  // namespace
}  // namespace verdane
