/*
 * Reads the signed manifest from a local HTTPS server through the full service and checks what the
 * reader accepts or how it fails. Each case publishes a release or scripts a raw answer, builds a
 * new service and turns the outcome into one string, which is compared with the expected code. The
 * number of recorded requests shows whether a failure was final or read again.
 */
#include "features/updates/domain/update_failure.h"
#include "tests/features/updates/update_chain_fixture.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

class ManifestReadTest : public test::UpdateChainTest {
protected:
    // Returns "verified" on success, so a manifest accepted by mistake shows up as a plain
    // mismatch. A failure gives its code, followed by the HTTP status if it carries one, such as "
    // 503"; other exceptions give their message.
    QString failureOf(std::shared_ptr<UpdateService> updates) {
        try {
            await(updates->manifest(std::make_shared<UpdateCancellation>()));
            return QStringLiteral("verified");
        } catch (const UpdateFailure& failure) {
            return failure.code() + (failure.status() ? QStringLiteral(" %1").arg(*failure.status()) : QString());
        } catch (const std::exception& other) {
            return QString::fromUtf8(other.what());
        }
    }
};

TEST_F(ManifestReadTest, ThePublishedReleaseIsReadOverTheBridgeAndVerified) {
    publish(Json::array({test::windowsRelease(4096)}));
    const UpdateManifest manifest = await(makeService()->manifest(std::make_shared<UpdateCancellation>()));
    ASSERT_EQ(manifest.artifacts.size(), 1);
    EXPECT_EQ(manifest.artifacts[0].size, 4096);
    // The server's port differs between runs, so a match shows that the address comes from the
    // manifest just published.
    EXPECT_EQ(manifest.artifacts[0].url.port(), service().port());
    const QList<test::RecordedRequest> reads = service().requests(QStringLiteral("GET"), QStringLiteral("/updates/latest.json"));
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(reads[0].header("accept-encoding"), QByteArray("identity"));
    // Unlike an installer, the manifest is read whole and never resumed.
    EXPECT_FALSE(reads[0].hasHeader("range"));
}

TEST_F(ManifestReadTest, ForgedAndRefusedManifestsEndWithTheirCodes) {
    struct Case {
        const char* forge;
        QString code;
    };
    // Five of these break the signature check in different ways and share one code. The truncated
    // one is reported as an invalid manifest instead.
    const Case cases[] = {
        {"payload-byte", updateCode::signatureInvalid},   {"other-key", updateCode::signatureInvalid},
        {"short-signature", updateCode::signatureInvalid}, {"non-canonical", updateCode::signatureInvalid},
        {"key-id", updateCode::signatureInvalid},          {"truncated", updateCode::manifestInvalid},
    };
    for (const Case& c : cases) {
        publish(Json::array({test::windowsRelease(4096)}), Json{{"forge", c.forge}});
        EXPECT_EQ(failureOf(makeService()), c.code) << c.forge;
    }
    // The expiry lies long in the past but still after the publishing time, so the expiry is the
    // only thing wrong with this manifest.
    publish(Json::array({test::windowsRelease(4096)}), Json{{"expiresAt", 1000}, {"publishedAt", 0}});
    EXPECT_EQ(failureOf(makeService()), updateCode::manifestExpired);
}

TEST_F(ManifestReadTest, StatusesAndLengthsOfTheAnswerAreCheckedBeforeTheBody) {
    struct Case {
        const char* name;
        test::Script script;
        QString code;
        int requests;
    };
    const QString path = QStringLiteral("/updates/latest.json");
    // 262145 is 256 * 1024 + 1, one byte over the limit. The chunked case announces no length, so
    // there the limit has to be applied to the bytes as they arrive. The redirect points to port
    // 1: following it would end in a connection error instead of the expected 301.
    const Case cases[] = {
        {"not published", {.path = path, .status = 404, .body = QByteArray("{}")}, updateCode::notPublished, 1},
        {"a redirect is not followed",
         {.path = path,
          .status = 301,
          .headers = {{"Location", "https://127.0.0.1:1/updates/latest.json"}},
          .body = QByteArray()},
         updateCode::httpFailed + QStringLiteral(" 301"),
         1},
        {"a server failure", {.path = path, .status = 503, .body = QByteArray("busy")},
         updateCode::httpFailed + QStringLiteral(" 503"), 1},
        {"an announced length over 256 KiB",
         {.path = path, .body = QByteArray(262145, ' '), .contentType = QByteArray("application/json")},
         updateCode::manifestInvalid, 1},
        {"a chunked body over 256 KiB",
         {.path = path, .body = QByteArray(262145, ' '), .chunked = true}, updateCode::manifestInvalid, 1},
        // A connection that ends before the announced length is read again, twice, then passes on.
        {"a body cut off three times",
         {.path = path, .times = 3, .body = QByteArray(100, ' '), .contentLength = 200},
         QStringLiteral("Windows HTTPS request failed (12030, read)."), 3},
    };
    for (const Case& c : cases) {
        service().reset();
        // The fixture's list of delays is shared by all cases, so it is emptied along with the
        // service.
        retryDelays_.clear();
        service().script(c.script);
        EXPECT_EQ(failureOf(makeService()).toStdString(), c.code.toStdString()) << c.name;
        // One request means the answer was final. Three means a first read and two retries, which
        // only the body cut off early gets.
        EXPECT_EQ(service().requests(QStringLiteral("GET"), path).size(), c.requests) << c.name;
    }
}

}  // namespace
}  // namespace verdane
