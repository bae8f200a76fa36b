// The availability probe over the real chain and a test service that goes
// away and comes back on the same port: while offline it asks once per
// interval, and the first answer turns the availability true.
#include "core/network/api/network_availability_probe.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/error/app_exceptions.h"
#include "core/network/api/api_client.h"
#include "core/network/api/network_availability.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "tests/support/async.h"
#include "tests/support/manual_timers.h"
#include "tests/support/test_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using namespace std::chrono;
using test::await;

class NetworkAvailabilityProbeTest : public ::testing::Test {
protected:
    // The service has to start first, because its address and port go into the diagnostics options
    // and the client's origin. The retry delay given to the client finishes at once, so retries of
    // a failed request cost no real waiting.
    void SetUp() override {
        service.start();
        preferences = await(PreferencesStore::open(folder.filePath("shared_preferences.json")));
        storage = std::make_shared<SharedPreferencesStorageService>(preferences);
        diagnostics = std::make_shared<DiagnosticStore>(DiagnosticStoreOptions{
            .apiBaseAddress = service.baseUrl() + "/api", .supportFolder = [path = folder.path()] { return path; }});
        await(diagnostics->initialize());
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), service.port()};
        api = std::make_shared<ApiClient>(storage, availability, diagnostics,
                                          ApiClient::Settings{.config = ApiConfig(origin, origin),
                                                              .retryDelay = [](milliseconds) -> QCoro::Task<> { co_return; }});
    }
    // Waits for the probe's request of this interval to end, answered or not.
    void probeOnce() {
        // Advancing fires the pending delay and starts a request, which then runs in real time. It
        // has ended when either the probe has stopped, having found the service, or one new delay
        // is waiting, having found nobody. Waiting for just one of these would hang in the other
        // case.
        timers->advance(NetworkAvailabilityProbe::interval);
        ASSERT_TRUE(test::spinUntil([&] { return !probe->probing() || timers->pendingDelays().size() == 1; }));
    }

    test::TestService service;
    QTemporaryDir folder;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<StorageService> storage;
    std::shared_ptr<DiagnosticStore> diagnostics;
    // The client and the probe share this one object: the client reports how its requests ended,
    // and the probe starts and stops on the changes.
    std::shared_ptr<NetworkAvailability> availability = std::make_shared<NetworkAvailability>();
    std::shared_ptr<ApiClient> api;
    // Time for the probe passes only through advance(), so the length of its interval does not
    // slow the test down.
    std::shared_ptr<test::ManualTimers> timers = std::make_shared<test::ManualTimers>();
    std::unique_ptr<NetworkAvailabilityProbe> probe;
};

TEST_F(NetworkAvailabilityProbeTest, WhileOfflineItAsksUntilTheServiceAnswersAgain) {
    probe = std::make_unique<NetworkAvailabilityProbe>(availability, api, timers);
    EXPECT_FALSE(probe->probing()) << "nothing to find out while online";

    // The client's origin was fixed to this port in SetUp, so the service must come back on the
    // same one to be found again.
    const int port = service.port();
    service.stop();
    // An ordinary request, not the probe, finds the service gone and turns the flag false. That
    // change makes the probe set its first delay, which is checked two lines below.
    EXPECT_THROW(await(api->get("/goals")), NetworkException);
    ASSERT_FALSE(availability->value());
    EXPECT_EQ(timers->pendingDelays(), (std::vector<milliseconds>{NetworkAvailabilityProbe::interval}));

    probeOnce();
    EXPECT_FALSE(availability->value()) << "nobody answered";
    EXPECT_EQ(timers->pendingDelays(), (std::vector<milliseconds>{NetworkAvailabilityProbe::interval}))
        << "it asks again after the interval";

    std::vector<bool> seen;
    // The listener is added after the failed round, so it records just the return: a single true,
    // with no repeated notice.
    availability->listen(probe.get(), [&seen](const bool& online) { seen.push_back(online); });
    service.setPort(port);
    service.start();
    probeOnce();
    EXPECT_TRUE(availability->value());
    EXPECT_EQ(seen, std::vector<bool>{true}) << "listeners such as the offline sync hear of the return";
    // This is the request the probe sends; a count of one shows that the round that was answered
    // asked once and no further round followed.
    EXPECT_EQ(service.requests(QStringLiteral("GET"), QStringLiteral("/api/sync/changes")).size(), 1);
    EXPECT_TRUE(timers->pendingDelays().empty()) << "no probe once online";
    EXPECT_FALSE(probe->probing());
}

}  // namespace
}  // namespace verdane
