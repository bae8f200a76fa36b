/*
 * Builds a file service whose requests go through a real client to the local service, so tests can
 * check both what was sent and what was stored. SetUp builds from the bottom up: preferences,
 * storage, diagnostics, client, then the file service. The recorder joins the HTTP client that the
 * file service shares, so its requests show up there.
 */
#pragma once
// The file services over the production ApiClient chain, aimed at the local
// test service, which is also the media host. Requests that reach the
// transport are kept in `seen`.
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/api_client.h"
#include "core/network/media/media_url_policy.h"
#include "core/network/upload/file_api_service.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace verdane::test {

class SeenRequestOptions : public Interceptor {
public:
    QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override {
        // Stores a copy and passes the options on unchanged, so recording does not alter the
        // request.
        seen.push_back(options);
        co_return options;
    }
    std::vector<HttpRequestOptions> seen;
};

class FileServiceFixture : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        preferences = await(PreferencesStore::open(folder.filePath("shared_preferences.json")));
        storage = std::make_shared<SharedPreferencesStorageService>(preferences);
        // The callback holds its own copy of the path, so it does not depend on the fixture.
        diagnostics = std::make_shared<DiagnosticStore>(DiagnosticStoreOptions{
            .apiBaseAddress = service().baseUrl() + "/api", .supportFolder = [path = folder.path()] { return path; }});
        await(diagnostics->initialize());
        // The port is known only from the running service, which is why `config` is assigned here
        // and not at its declaration.
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), service().port()};
        config = ApiConfig(origin, origin);
        api = std::make_shared<ApiClient>(storage, nullptr, diagnostics, ApiClient::Settings{.config = config});
        api->httpClient()->addInterceptor(seen);
        files = std::make_shared<FileApiService>(api->httpClient(), MediaUrlPolicy(config), diagnostics);
    }

    // A file of `content` in the test's folder.
    QString file(const QString& name, const QByteArray& content) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }

    // The objects the service holds, by object name.
    Json objects() { return service().state("files").value("objects", Json::object()); }

    // Declared first and so destroyed last, after the fixture has let go of the objects that use
    // files in it.
    QTemporaryDir folder;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<StorageService> storage;
    std::shared_ptr<DiagnosticStore> diagnostics;
    ApiConfig config{HttpsOrigin{}, HttpsOrigin{}};
    std::shared_ptr<ApiClient> api;
    // Made with the fixture, so it already exists when SetUp adds it to the client.
    std::shared_ptr<SeenRequestOptions> seen = std::make_shared<SeenRequestOptions>();
    std::shared_ptr<FileApiService> files;
};

}  // namespace verdane::test
