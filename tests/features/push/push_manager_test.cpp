// The push manager against the test service, with the runner's side of the
// push channel scripted: registration, the journal of device requests, the
// review of a refused one, sign-out reconciliation, acknowledgements and a
// lost installation identity; and a runner without any push channel.
#include "tests/features/push/push_fixture.h"

#include "core/auth/auth_session_providers.h"
#include "core/auth/auth_session_service.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class PushManagerTest : public PushAppTest {};

// Counts the PUTs that reached the service, including one whose answer was lost, so it tells how
// often the app sent and not how often it succeeded.
int deviceRequests(const TestService& service) {
    return int(service.requests(QStringLiteral("PUT"), QStringLiteral("/api/push/devices")).size());
}

TEST_F(PushManagerTest, RegistersOnceWhenSwitchedOnAndKeepsSecretsOutOfTheState) {
    openPushApp();
    // Without arguments the stored preference is left as it is, and on a fresh installation it is
    // off, so nothing may be sent.
    await(manager()->synchronize());
    EXPECT_FALSE(manager()->state().enabled) << "push is opt-in";
    EXPECT_EQ(deviceRequests(service()), 0);

    await(manager()->synchronize(true, true));
    const PushState state = manager()->state();
    EXPECT_TRUE(state.registered);
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(state.message, QStringLiteral("已登记远程通知"));
    ASSERT_EQ(state.devices.size(), 1u);
    EXPECT_EQ(state.devices[0]["platform"], "WINDOWS");
    EXPECT_EQ(state.devices[0]["enabled"], true);
    const Json identity = record("identity").value_or(Json());
    // A missing field reads as an empty string, so the size checks below fail with a plain count.
    const std::string secret = identity.value("installationSecret", "");
    EXPECT_EQ(secret.size(), 43u);
    EXPECT_EQ(identity.value("deviceId", "").size(), 36u);
    // Searches the whole dumped record instead of named fields, so a secret or channel copied
    // under any key is found.
    for (const Json& device : state.devices) {
        EXPECT_EQ(json::dump(device).indexOf(QString::fromStdString(secret)), -1);
        EXPECT_EQ(json::dump(device).indexOf(kTestChannelUrl), -1);
    }
    EXPECT_FALSE(record("pending").has_value()) << "the answered request leaves the journal";

    await(manager()->synchronize());
    EXPECT_EQ(deviceRequests(service()), 1) << "an unchanged registration is not sent again";
}

TEST_F(PushManagerTest, ALostAnswerIsReplayedWithTheSameRequestId) {
    openPushApp();
    // The connection is cut before the first byte of the answer, so the app cannot tell whether
    // its request was applied. With times = 1 the replay gets through.
    service().script({.method = "PUT", .path = "/api/push/devices", .times = 1, .dropAfterBytes = 0});
    await(manager()->synchronize(true, true));
    ASSERT_TRUE(record("pending").has_value()) << "the request stays journaled";
    EXPECT_FALSE(manager()->state().registered);

    // The new container starts without the old manager's memory, so the request id sent next can
    // only come from the journal on disk.
    openPushApp();  // a new process over the same files
    await(manager()->synchronize());
    const QList<RecordedRequest> puts = service().requests(QStringLiteral("PUT"), QStringLiteral("/api/push/devices"));
    // Stops here on a wrong count, since the next line indexes both requests.
    ASSERT_EQ(puts.size(), 2);
    EXPECT_EQ(puts[0].json()["requestId"], puts[1].json()["requestId"]);
    EXPECT_EQ(serviceDevices().size(), 1u);
    EXPECT_TRUE(manager()->state().registered);
    EXPECT_FALSE(record("pending").has_value());
}

TEST_F(PushManagerTest, AStaleVersionWaitsForTheReview) {
    openPushApp();
    await(manager()->synchronize(true, true));
    // The scripted path contains the device id, so it can be built only after the registration has
    // created the identity.
    const QString deviceId = json::toQt(record("identity").value()["deviceId"]);
    service().script({.method = "POST",
                      .path = QStringLiteral("/api/push/devices/%1/unregister").arg(deviceId),
                      .times = 1,
                      .status = 409,
                      .envelope = Envelope{.code = 409,
                                           .message = "设备状态已变化，请重新读取",
                                           .errorCode = "PUSH_DEVICE_VERSION_STALE"}});
    // Switching off sends the unregister request. The 409 does not remove it from the journal: it
    // stays there marked as rejected until it is reviewed.
    await(manager()->synchronize(false));
    EXPECT_TRUE(manager()->state().rejectedOperation);
    // Only the start is compared, because the manager may add its own text after the service's
    // message.
    EXPECT_TRUE(manager()->state().message.value_or(QString()).startsWith(QStringLiteral("设备状态已变化，请重新读取")));
    EXPECT_EQ(record("pending").value_or(Json())["rejected"], true);
    // The review clears the journal and reads the devices again without repeating the refused
    // request, which is why the device is still enabled below.
    await(manager()->reviewRejectedOperation());
    EXPECT_FALSE(record("pending").has_value());
    EXPECT_FALSE(manager()->state().rejectedOperation);
    EXPECT_EQ(manager()->state().message, QStringLiteral("已读取当前设备状态，请重新确认通知开关"));
    ASSERT_EQ(manager()->state().devices.size(), 1u);
    EXPECT_EQ(manager()->state().devices[0]["enabled"], true);
    // The scripted refusal is used up, so this second attempt reaches the service's normal
    // handling.
    await(manager()->synchronize(false));
    EXPECT_FALSE(manager()->state().message.has_value());
    EXPECT_EQ(serviceDevices().begin().value()["enabled"], false) << "unregistered after the review";
}

TEST_F(PushManagerTest, ASessionLogoutIsReconciledFromTheLogoutAnswer) {
    openPushApp();
    await(manager()->synchronize(true, true));
    ASSERT_TRUE(record("token").has_value());
    signOut();
    // The logout goes on after signOut returns. Synchronising before its work is done could find
    // no completed result to reconcile.
    spinUntil([&] { return !container().read(authSessionServiceProvider)->hasLogoutWork(); });
    await(manager()->synchronize());

    // The device record outlives the sign-out with its owner and enabled set to false, while the
    // token record is removed.
    const Json device = record("device").value_or(Json());
    EXPECT_EQ(device["owner"], "u1");
    EXPECT_EQ(device["value"]["enabled"], false);
    EXPECT_FALSE(record("token").has_value());
    EXPECT_TRUE(container().read(authSessionServiceProvider)->completedLogouts().isEmpty()) << "the result is consumed";
    EXPECT_EQ(serviceDevices().begin().value()["enabled"], false);

    // The same user signs in again. With the preference off, synchronising must not register, so
    // the count stays at the one PUT from the start.
    signIn(QStringLiteral("u1"));
    await(manager()->synchronize());
    EXPECT_FALSE(manager()->state().enabled) << "the sign-out switched the preference off";
    EXPECT_EQ(deviceRequests(service()), 1);
}

TEST_F(PushManagerTest, AcknowledgementsAreQueuedOnceAndAtMostTwoHundred) {
    openPushApp();
    await(manager()->synchronize(true, true));
    // The first delivery keeps failing: the queue stops there.
    service().script({.method = "POST", .path = "/api/push/deliveries/d0/ack", .status = 500});
    // Only the delivery id varies, since the queue tells entries apart by delivery and event.
    const auto payload = [](const QString& id) {
        return PushPayload{QStringLiteral("n"), id, QStringLiteral("MESSAGE_THREAD"), QStringLiteral("t")};
    };
    // The first call queues d0 with OPENED, the second repeats it and adds nothing, and the third
    // adds RECEIVED, which makes two entries. The script has no times limit, so d0 stays queued
    // throughout.
    await(manager()->acknowledge(payload(QStringLiteral("d0")), QStringLiteral("OPENED")));
    await(manager()->acknowledge(payload(QStringLiteral("d0")), QStringLiteral("OPENED")));
    await(manager()->acknowledge(payload(QStringLiteral("d0")), QStringLiteral("RECEIVED")));
    EXPECT_EQ(record("acknowledgements").value_or(Json())["items"].size(), 2u)
        << "one delivery and event once; RECEIVED and OPENED are two";

    // 200 queued behind the failing one: the 201st drops the oldest, and the drain goes through.
    Json items = Json::array();
    // Builds d0 followed by q1 to q199, which is 200 entries with the failing delivery as the
    // oldest. Owner and device id match the current registration.
    for (int i = 0; i < 200; ++i) {
        items.push_back(Json{{"owner", "u1"},
                             {"deviceId", record("identity").value()["deviceId"]},
                             {"deliveryId", i == 0 ? std::string("d0") : "q" + std::to_string(i)},
                             {"event", "OPENED"}});
    }
    // Writes past the manager and replaces the two entries queued above. The manager has to read
    // its queue from the store on the next call for the counts below to hold.
    await(container().read(protectedKeyValueStoreProvider)
              ->write(recordKey("acknowledgements"), json::dump(Json{{"items", items}})));
    // Earlier calls already tried d0, so the count is taken now. If it is unchanged afterwards, d0
    // was dropped from the queue and not sent once more.
    const qsizetype failedBefore = service().requests(QStringLiteral("POST"), QStringLiteral("/api/push/deliveries/d0/ack")).size();
    await(manager()->acknowledge(payload(QStringLiteral("d201")), QStringLiteral("OPENED")));
    EXPECT_EQ(service().requests(QStringLiteral("POST"), QStringLiteral("/api/push/deliveries/d0/ack")).size(),
              failedBefore);
    // q1 is the oldest entry left and d201 the newest; one request for each, with an empty queue
    // at the end, shows that the drain ran through.
    EXPECT_EQ(service().requests(QStringLiteral("POST"), QStringLiteral("/api/push/deliveries/q1/ack")).size(), 1);
    EXPECT_EQ(service().requests(QStringLiteral("POST"), QStringLiteral("/api/push/deliveries/d201/ack")).size(), 1);
    EXPECT_EQ(record("acknowledgements").value_or(Json())["items"].size(), 0u);
}

TEST_F(PushManagerTest, AnAcknowledgementRefusedWith404IsDroppedAndANetworkFailureStaysFirst) {
    openPushApp();
    await(manager()->synchronize(true, true));
    // A 404 is a final answer, so the entry goes. A cut connection says nothing about the
    // delivery, so that entry has to be kept for a later try.
    service().script({.method = "POST", .path = "/api/push/deliveries/gone/ack", .status = 404,
                      .envelope = Envelope{.code = 404, .message = "x"}});
    service().script({.method = "POST", .path = "/api/push/deliveries/later/ack", .times = 1, .dropAfterBytes = 0});
    const auto payload = [](const char* id) {
        return PushPayload{QStringLiteral("n"), QString::fromLatin1(id), QStringLiteral("MESSAGE_THREAD"),
                           QStringLiteral("t")};
    };
    await(manager()->acknowledge(payload("gone"), QStringLiteral("OPENED")));
    EXPECT_EQ(record("acknowledgements").value_or(Json())["items"].size(), 0u);
    await(manager()->acknowledge(payload("later"), QStringLiteral("OPENED")));
    const Json items = record("acknowledgements").value_or(Json())["items"];
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["deliveryId"], "later");
}

TEST_F(PushManagerTest, AnIdentityLostAfterUseIsNeverReplaced) {
    openPushApp();
    await(manager()->synchronize(true, true));
    // Removes the identity alone. The other records of the registration remain, and they tell a
    // used installation from a fresh one.
    dropRecord("identity");
    // Forgets the calls made while registering, so a "disable" found below belongs to the next
    // synchronisation.
    native_.calls.clear();
    await(manager()->synchronize());
    EXPECT_EQ(manager()->state().message, QStringLiteral("安装凭证缺失，不能接管已有绑定"));
    EXPECT_FALSE(manager()->state().enabled);
    EXPECT_FALSE(record("identity").has_value()) << "no new identity";
    EXPECT_TRUE(native_.calls.contains(QStringLiteral("disable")));
    // The one request is the original registration; the synchronisation without an identity sent
    // none.
    EXPECT_EQ(deviceRequests(service()), 1);
}

TEST_F(PushManagerTest, WithoutAPushChannelTheInstallationReportsItselfUnavailable) {
    openPushApp(QStringLiteral("u1"), false);
    await(manager()->synchronize(true, true));
    EXPECT_EQ(manager()->state().message, QStringLiteral("当前安装尚未启用远程通知"));
    // The user's choice is kept although the installation cannot register, so enabled and
    // registered have to be read separately.
    EXPECT_TRUE(manager()->state().enabled);
    EXPECT_FALSE(manager()->state().registered);
    EXPECT_FALSE(record("identity").has_value()) << "the route is chosen before any identity is made";
    EXPECT_EQ(deviceRequests(service()), 0);
    EXPECT_EQ(await(manager()->openSystemSettings()), QStringLiteral("当前安装尚未启用远程通知"))
        << "there are no system settings to open, and the manager says why";
}

}  // namespace
}  // namespace verdane::test
