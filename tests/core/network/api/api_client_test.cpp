// ApiClient through its whole chain, the adapter, the native library and the
// local test service.
#include "core/network/api/api_client.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/snapshots/read_snapshot.h"
#include "core/network/api/request_extra.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "core/storage/storage_providers.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using namespace std::chrono;
using test::await;

// Gives each test its own client, preferences file and diagnostic store, with requests going to
// the local test service over a real connection. Tests script the answers first, then call the
// client, then look at what the service received and what was recorded.
class ApiClientTest : public test::TestServiceTest {
protected:
    void SetUp() override {
        // Has to run first, because the service's address and port are read further down.
        TestServiceTest::SetUp();
        preferences = await(PreferencesStore::open(folder.filePath("shared_preferences.json")));
        storage = std::make_shared<SharedPreferencesStorageService>(preferences);
        diagnostics = std::make_shared<DiagnosticStore>(DiagnosticStoreOptions{
            .apiBaseAddress = service().baseUrl() + "/api", .supportFolder = [path = folder.path()] { return path; }});
        await(diagnostics->initialize());
        // Comes last, since makeClient() passes on the storage and the diagnostics as they are at
        // that moment; made earlier, the client would get null pointers.
        api = makeClient(service().port());
    }

    // The retry step's wait, noted instead of waited for.
    QCoro::Task<> noteDelay(milliseconds wait) {
        waits.push_back(wait);
        // Cancelling from inside the wait places the cancellation exactly between a failed attempt
        // and the next one, with no timing involved.
        if (cancelDuringDelay) {
            cancelDuringDelay->cancel();
        }
        co_return;
    }

    // The port is a parameter so that a test can also build a client that reaches nothing. The
    // delay callback captures this, so a client must not outlive the fixture.
    std::unique_ptr<ApiClient> makeClient(int port) {
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), port};
        ApiClient::Settings settings{.config = ApiConfig(origin, origin),
                                     .retryDelay = [this](milliseconds wait) { return noteDelay(wait); }};
        return std::make_unique<ApiClient>(storage, availability, diagnostics, std::move(settings));
    }

    // Lets table-driven tests choose the method by name. POST and PATCH send an empty JSON object,
    // DELETE sends no body, and a name that is none of these three is sent as a GET.
    QCoro::Task<HttpResponse> call(const QString& method, QString path, HttpOptions options = {}) {
        if (method == u"POST") {
            return api->post(std::move(path), Json::object(), std::move(options));
        }
        if (method == u"PATCH") {
            return api->patch(std::move(path), Json::object(), std::move(options));
        }
        if (method == u"DELETE") {
            return api->deleteRequest(std::move(path), std::move(options));
        }
        return api->get(std::move(path), {}, std::move(options));
    }

    // Takes the front of the event list as the latest event, and gives an empty string when
    // nothing was recorded.
    QString lastEventCode() {
        const auto events = diagnostics->events();
        return events.isEmpty() ? QString() : events.first().code;
    }

    // Declared before the stores, so it is destroyed after them and their files stay in place
    // while they exist.
    QTemporaryDir folder;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<StorageService> storage;
    std::shared_ptr<DiagnosticStore> diagnostics;
    // Shared by the clients of a test, so a failure in one made by makeClient() shows in the same
    // flag as the answers of api.
    std::shared_ptr<NetworkAvailability> availability = std::make_shared<NetworkAvailability>();
    std::vector<milliseconds> waits;
    std::shared_ptr<CancelToken> cancelDuringDelay;
    std::unique_ptr<ApiClient> api;
};

TEST_F(ApiClientTest, AnswersFromTheApiBaseWithJsonHeaders) {
    // The test asks for "/goals" and the service sees "/api/goals": the client's base address adds
    // the prefix.
    service().script({.method = "GET", .path = "/api/goals", .envelope = test::Envelope{.data = Json::array()}});
    const HttpResponse response = await(api->get("/goals"));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.json()["data"], Json::array());
    const test::RecordedRequest received = service().requests("GET", "/api/goals").value(0);
    EXPECT_EQ(received.header("accept"), QByteArray("application/json"));
    EXPECT_EQ(received.header("content-type"), QByteArray("application/json"));
    // The id differs for each request, so the length is the part that can be compared.
    EXPECT_EQ(received.header("x-client-request-id").size(), 36);
    EXPECT_EQ(lastEventCode(), QStringLiteral("OK"));
}

TEST_F(ApiClientTest, AMegabyteServiceMessageIsCutBeforeItsReference) {
    // The cut falls inside the emoji's surrogate pair, which goes whole.
    const QString message = QString(299, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(1024 * 1024, u'b');
    service().script({.method = "GET",
                      .path = "/api/threads",
                      .status = 500,
                      .envelope = test::Envelope{.code = 500, .message = message.toStdString()}});
    try {
        await(api->get("/threads"));
        ADD_FAILURE() << "the refusal came back as an answer";
    } catch (const ServerException& e) {
        // The first line is the service's text and the second the client's own reference.
        // Shortening only the former keeps the reference readable however long the message is.
        const QStringList lines = e.message().split(u'\n');
        ASSERT_EQ(lines.size(), 2);
        // The 299 letters are followed by an emoji that takes two UTF-16 units, the 300th and
        // 301st. Keeping 300 units would leave half of it, so the result is the 299 letters and
        // the ellipsis.
        EXPECT_EQ(lines[0], QString(299, u'a') + QChar(0x2026));
        const QString reference = QStringLiteral("[BUSINESS_ERROR \u00B7 ") + diagnostics->events().first().id + u']';
        EXPECT_EQ(lines[1], reference);
    }
}

TEST_F(ApiClientTest, EndpointGuardBlocksBeforeAnyOtherStepRuns) {
    const QString wrongPort = QStringLiteral("https://127.0.0.1:%1/api/x").arg(service().port() + 1);
    const QString plainHttp = QStringLiteral("http://127.0.0.1:%1/api/x").arg(service().port());
    // Four ways to leave the allowed endpoint: a path without its leading slash, one that climbs
    // out of the base with "..", the right host on another port, and the right port over plain
    // http.
    for (const QString& path : {QStringLiteral("x"), QStringLiteral("/../x"), wrongPort, plainHttp}) {
        try {
            await(api->get(path));
            ADD_FAILURE() << "sent " << path.toStdString();
        } catch (const NetworkException& e) {
            EXPECT_TRUE(e.message().contains("CLIENT_ENDPOINT_BLOCKED")) << e.message().toStdString();
        }
        EXPECT_EQ(lastEventCode(), QStringLiteral("CLIENT_ENDPOINT_BLOCKED")) << path.toStdString();
        // The availability step's failure handler did not run.
        EXPECT_TRUE(availability->value());
    }
    // The service has no request on record at all, so the block happened before anything was sent
    // and not on the way back.
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST_F(ApiClientTest, RetryRuleAndWaits) {
    struct Case {
        const char* name;
        QString method;
        QList<int> statuses;  // answered once each, in order
        bool disableRetry;
        qsizetype sent;
        std::optional<int> failedWith;  // nullopt: the last answer, 200, came back
    };
    const std::vector<milliseconds> none;
    // A GET gets one attempt and up to three retries. In "four 503" the fifth scripted answer,
    // 200, must stay unused: four requests are sent and the last 503 is what the caller sees. A
    // 404 is not retried, nor are the write methods, since repeating a write could apply it twice.
    const Case cases[] = {
        {"three 503 then 200", "GET", {503, 503, 503, 200}, false, 4, std::nullopt},
        {"four 503", "GET", {503, 503, 503, 503, 200}, false, 4, 503},
        {"404", "GET", {404, 200}, false, 1, 404},
        {"disableRetry", "GET", {503, 200}, true, 1, 503},
        {"POST", "POST", {503, 200}, false, 1, 503},
        {"PATCH", "PATCH", {503, 200}, false, 1, 503},
        {"DELETE", "DELETE", {503, 200}, false, 1, 503},
    };
    for (const Case& c : cases) {
        // Rows can leave answers behind, such as the 200 after a POST that is not retried, and the
        // next row must not receive them.
        service().reset();
        waits.clear();
        for (int status : c.statuses) {
            service().script({.method = c.method,
                              .path = "/api/r",
                              .times = 1,
                              .status = status,
                              .envelope = test::Envelope{.code = status}});
        }
        HttpOptions options;
        if (c.disableRetry) {
            // The switch travels with the single request, so the client itself keeps its retry
            // rule for the other rows.
            options.extra.insert(requestExtra::disableRetry, true);
        }
        // Stays empty when the call returns normally, so one comparison with failedWith covers
        // both success and failure.
        std::optional<int> failed;
        try {
            EXPECT_EQ(await(call(c.method, "/r", options)).statusCode, 200) << c.name;
        } catch (const ServerException& e) {
            failed = e.code();
        }
        EXPECT_EQ(failed, c.failedWith) << c.name;
        const auto received = service().requests(c.method, "/api/r");
        EXPECT_EQ(received.size(), c.sent) << c.name;
        // Four requests have three waits between them, growing from 1 to 3 seconds; a single
        // request has none. Because noteDelay() only records them, the test does not spend those
        // six seconds.
        const std::vector<milliseconds> expectedWaits = c.sent == 4 ? std::vector<milliseconds>{1s, 2s, 3s} : none;
        EXPECT_EQ(waits, expectedWaits) << c.name;
        // Duplicates collapse in a set, so it is as large as the list of requests only if no retry
        // reused an id.
        QSet<QByteArray> ids;
        for (const auto& request : received) {
            ids.insert(request.header("x-client-request-id"));
        }
        EXPECT_EQ(ids.size(), received.size()) << c.name << ": every attempt has its own id";
    }
}

TEST_F(ApiClientTest, CancelDuringARetryWaitEndsWithTheFirstFailure) {
    service().script({.method = "GET",
                      .path = "/api/r",
                      .times = 1,
                      .status = 503,
                      .envelope = test::Envelope{.code = 503, .errorCode = "FIRST"}});
    // A second attempt would succeed with this answer, so an ignored cancellation would show as a
    // normal return.
    service().script({.method = "GET", .path = "/api/r", .status = 200});
    cancelDuringDelay = std::make_shared<CancelToken>();
    HttpOptions options;
    // The same token is given to the request and to noteDelay(), which cancels it once the first
    // wait has been recorded.
    options.cancelToken = cancelDuringDelay;
    try {
        await(api->get("/r", {}, options));
        ADD_FAILURE() << "answered";
    } catch (const ServerException& e) {
        // The caller gets the failure that caused the wait, with its own error code, and not a
        // cancellation error that would hide it.
        EXPECT_EQ(e.code(), 503);
        EXPECT_EQ(e.errorCode(), QStringLiteral("FIRST"));
    }
    EXPECT_EQ(waits.size(), 1u);
    EXPECT_EQ(service().requests("GET", "/api/r").size(), 1);
}

TEST_F(ApiClientTest, AcceptLanguageFromStoredLocale) {
    struct Case {
        std::optional<StorageValue> language;
        std::optional<StorageValue> country;
        const char* expected;  // nullptr: no header
    };
    const Case cases[] = {
        {StorageValue(QStringLiteral("en")), std::nullopt, "en"},
        {StorageValue(QStringLiteral("zh")), StorageValue(QStringLiteral("TW")), "zh-TW"},
        {StorageValue(QStringLiteral("zh")), StorageValue(QStringLiteral("CN")), "zh-CN"},
        // A stored value of the wrong type is a storage failure: the request goes without the header.
        {StorageValue(qint64(5)), std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        service().reset();
        // The storage lives through the whole test, so both keys are cleared for each row.
        // Otherwise the "CN" of the third row would still be there in the last one.
        await(storage->remove("language_code"));
        await(storage->remove("country_code"));
        if (c.language) {
            await(storage->setValue("language_code", *c.language));
        }
        if (c.country) {
            await(storage->setValue("country_code", *c.country));
        }
        service().script({.method = "GET", .path = "/api/l"});
        await(api->get("/l"));
        const test::RecordedRequest received = service().requests("GET", "/api/l").value(0);
        // A null expectation asks for the header to be absent, which is not the same as present
        // but empty.
        if (c.expected) {
            EXPECT_EQ(received.header("accept-language"), QByteArray(c.expected));
        } else {
            EXPECT_FALSE(received.hasHeader("accept-language"));
        }
    }
}

TEST_F(ApiClientTest, AvailabilityFollowsOutcomes) {
    // Nothing listens on port 1: a connection error marks the client offline.
    auto unreachable = makeClient(1);
    // The failure has to come from the connection itself, as there is no server to answer; that is
    // what turns the flag off.
    EXPECT_THROW(await(unreachable->get("/x")), NetworkException);
    EXPECT_FALSE(availability->value());
    // An answer, even a failed one, means the server was reached.
    service().script({.method = "GET", .path = "/api/e", .status = 500, .envelope = test::Envelope{.code = 500}});
    // With retries off, one answer alone decides the flag. It was false before this call, so true
    // can only come from the failed answer.
    EXPECT_THROW(await(api->get("/e", {}, {.extra = {{requestExtra::disableRetry, true}}})), ServerException);
    EXPECT_TRUE(availability->value());
}

TEST_F(ApiClientTest, ContainerEntriesShareOneClient) {
    // The container gets the fixture's storage and diagnostics, so its client is built on the
    // stores that SetUp() has already opened.
    ProviderContainer container(
        {storageServiceProvider.overrideWithValue(storage), diagnosticStoreProvider.overrideWithValue(diagnostics)});
    const std::shared_ptr<HttpClient> http = container.read(httpClientProvider);
    // Reading the HTTP client has created the API client as well, because the former is taken from
    // the latter. Both entries must lead to the same object, or requests could skip the chain
    // checked below.
    EXPECT_TRUE(container.exists(apiClientProvider));
    EXPECT_EQ(http, container.read(apiClientProvider)->httpClient());
    EXPECT_EQ(container.read(httpClientProvider), http);
    // Diagnostics, availability, guard, authorization, locale, retry.
    EXPECT_EQ(http->interceptors().size(), 6u);
    // Counting from 0, index 3 is authorization. The order is part of the contract, so a step
    // added before it has to change this check too.
    EXPECT_EQ(http->interceptors()[3], container.read(apiClientProvider)->authInterceptor());
}

TEST_F(ApiClientTest, PageReadsRecordAndReplayGetsAndRefuseWrites) {
    service().script({.path = "/api/summary", .envelope = test::Envelope{.data = Json{{"balance", 3}}}});
    // Both snapshots are made for the client's own base address, so the recorded reply can be
    // found again by the replay.
    const QString base = api->httpClient()->options().baseUrl;
    auto recording = std::make_shared<ReadSnapshot>(base);
    // The call inside run() goes to the service as usual, and its answer is also kept in the
    // snapshot.
    const HttpResponse live = await(ReadSnapshot::run(recording, [&] { return api->get(QStringLiteral("/summary")); }));
    EXPECT_EQ(live.json()["data"]["balance"], 3);
    ASSERT_EQ(recording->responses().size(), 1u);
    // Counted after the live read. The comparison at the end uses it to show that neither the
    // replay nor the refused writes reached the service.
    const qsizetype sent = service().requests().size();

    // Filled with the recorded answers from the start, so the same GET is answered from memory.
    auto replaying = std::make_shared<ReadSnapshot>(base, recording->responses());
    const HttpResponse replayed =
        await(ReadSnapshot::run(replaying, [&] { return api->get(QStringLiteral("/summary")); }));
    EXPECT_EQ(replayed.json()["data"]["balance"], 3);
    for (const char* method : {"POST", "PATCH", "DELETE"}) {
        try {
            // Uses the recording snapshot, where a GET would still go out. The write is refused
            // because it happens inside a read, not because an answer is missing.
            await(ReadSnapshot::run(recording,
                                    [&] { return call(QString::fromLatin1(method), QStringLiteral("/summary")); }));
            ADD_FAILURE() << method << " ran inside the read";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("A page read snapshot cannot execute writes")) << method;
        }
    }
    EXPECT_EQ(service().requests().size(), sent) << "replays and refused writes send nothing";
    // Outside the read the same write goes out.
    service().script({.method = "POST", .path = "/api/summary", .envelope = test::Envelope{}});
    EXPECT_EQ(await(call(QStringLiteral("POST"), QStringLiteral("/summary"))).statusCode, 200);
}

}  // namespace
}  // namespace verdane
