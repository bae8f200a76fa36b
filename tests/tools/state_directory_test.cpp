// A stop and start of the service with a state directory: accounts, sessions,
// records, id serials and the update signing key are all still there.
#include "tests/support/test_service.h"
#include "tests/tools/curl_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Takes the token as an argument, so one obtained before a restart can be used after it. The
// address is asked of the service at each call and so follows a restart. An answer that is not
// JSON comes back as discarded JSON instead of throwing.
Json call(const TestService& service, const char* method, const char* path, const Json& body = nullptr,
          const std::string& token = {}) {
    CurlRequest request{.method = method, .headers = {"Content-Type: application/json"}};
    if (!body.is_null()) {
        request.body = QByteArray::fromStdString(body.dump());
    }
    if (!token.empty()) {
        request.headers.append(QByteArray::fromStdString("Authorization: Bearer " + token));
    }
    const CurlResult result = curlFetch(service.url(path), request);
    EXPECT_EQ(result.code, CURLE_OK) << path;
    return Json::parse(result.body.toStdString(), nullptr, false);
}

// A file that cannot be opened gives the same empty result as an empty one, so a caller has to
// check for that before comparing two texts.
QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

TEST(StateDirectoryTest, AStopAndStartKeepsAccountsSessionsRecordsAndKeys) {
    // Declared before the service and therefore destroyed after it, so the directory exists as
    // long as the service does.
    QTemporaryDir stateDir;
    ASSERT_TRUE(stateDir.isValid());
    TestService service;
    // The directory is set before the first start and is not set again for the second.
    service.setStateDirectory(stateDir.path());
    service.start();

    // A code is requested before each registration, here and after the restart.
    ASSERT_EQ(call(service, "POST", "/api/auth/sendVerificationCode", {{"phoneNumber", "13900000007"}})["code"], 200);
    const Json registered = call(service, "POST", "/api/auth/register",
                                 {{"phoneNumber", "13900000007"},
                                  {"code", "123456"},
                                  {"session", {{"installationId", "i-1"}, {"deviceName", "test"}}}});
    ASSERT_EQ(registered["code"], 200) << registered.dump();
    const std::string token = registered["data"]["token"];
    const Json created =
        call(service, "POST", "/api/goals/create", {{"goalId", "g-1"}, {"title", "Kept over a restart"}}, token);
    ASSERT_EQ(created["code"], 200) << created.dump();
    // The key files lie beside the CA file. The path is worked out again after the restart instead
    // of being kept, in case caPath() has changed.
    const QByteArray keyBefore = fileText(QFileInfo(service.caPath()).dir().filePath("update-public-key.txt"));
    const QByteArray keyIdBefore = fileText(QFileInfo(service.caPath()).dir().filePath("update-key-id.txt"));
    // Two missing files would compare equal below, so the key must be known to have been there.
    ASSERT_FALSE(keyBefore.isEmpty());

    service.stop();
    service.start();

    // No new login is made: the token from before the stop has to be accepted as it is.
    const Json goals = call(service, "GET", "/api/goals/all", nullptr, token);
    ASSERT_EQ(goals["code"], 200) << "the old token was refused: " << goals.dump();
    // Searches the whole answer as text, so the check does not depend on how the goals are laid
    // out.
    EXPECT_NE(goals["data"].dump().find("Kept over a restart"), std::string::npos) << goals.dump();
    EXPECT_EQ(fileText(QFileInfo(service.caPath()).dir().filePath("update-public-key.txt")), keyBefore);
    EXPECT_EQ(fileText(QFileInfo(service.caPath()).dir().filePath("update-key-id.txt")), keyIdBefore);

    // Uses the session id and refresh token of the registration, so the session must have been
    // kept with what is needed to renew it, beyond the access token tried above.
    const Json refreshed = call(service, "POST", "/api/auth/sessions/refresh",
                                {{"installationId", "i-1"},
                                 {"sessionId", registered["data"]["authSession"]["sessionId"]},
                                 {"refreshToken", registered["data"]["refreshToken"]},
                                 {"requestId", "r-1"}});
    EXPECT_EQ(refreshed["code"], 200) << "the session was forgotten: " << refreshed.dump();
    const Json again = call(service, "POST", "/api/auth/sendVerificationCode", {{"phoneNumber", "13900000007"}});
    ASSERT_EQ(again["code"], 200);
    // A new installation id and a newly requested code leave the phone number as the thing to
    // refuse.
    const Json reRegistered = call(service, "POST", "/api/auth/register",
                                   {{"phoneNumber", "13900000007"},
                                    {"code", "123456"},
                                    {"session", {{"installationId", "i-2"}, {"deviceName", "test"}}}});
    EXPECT_EQ(reRegistered["errorCode"], "AUTH_PHONE_REGISTERED") << "the account was forgotten";
}

TEST(StateDirectoryTest, IdsMadeUpBeforeARestartAreNotGivenAgain) {
    QTemporaryDir stateDir;
    ASSERT_TRUE(stateDir.isValid());
    TestService service;
    service.setStateDirectory(stateDir.path());
    // Uploads the same small file each time and returns the objectName the service made up, or an
    // empty string when the answer has none. It reads the service's address on each call, so it
    // works on both sides of the restart.
    const auto uploadName = [&] {
        CurlRequest request{.method = "POST"};
        request.multipart = [](curl_mime* mime) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, "file");
            curl_mime_filename(part, "a.png");
            curl_mime_data(part, "png", CURL_ZERO_TERMINATED);
        };
        const CurlResult result = curlFetch(service.url("/api/files/actions/upload"), request);
        const Json answer = Json::parse(result.body.toStdString(), nullptr, false);
        return answer.is_object() ? answer.value("objectName", std::string()) : std::string();
    };
    service.start();
    const std::string first = uploadName();
    service.stop();
    service.start();
    const std::string second = uploadName();
    // One failed upload would give an empty name, which differs from a real one and would let the
    // last check pass.
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
}

TEST(StateDirectoryTest, AMalformedSavedStateStopsTheStartInsteadOfStartingEmpty) {
    QTemporaryDir stateDir;
    ASSERT_TRUE(stateDir.isValid());
    QFile file(stateDir.filePath("state.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Cut off inside the array, so the text cannot be parsed as JSON.
    file.write("{\"documents\": [");
    // Closing writes out the buffered text, so the service finds it on disk when it starts.
    file.close();
    TestService service;
    service.setStateDirectory(stateDir.path());
    EXPECT_THROW(service.start(), std::runtime_error);
}

}  // namespace
}  // namespace verdane::test
