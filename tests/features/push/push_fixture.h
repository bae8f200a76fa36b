/*
 * Opens the signed-in test app on a platform messenger whose push channel is answered from fields
 * a test can change. Each opening builds a new messenger, installs the script on it if the runner
 * is to have a channel, and hands it to the container as an override. Tests then drive the manager
 * and compare the recorded calls, the protected records and the service's device state. The record
 * helpers read through the container, so an app must be open before they are used.
 */
#pragma once
// The app's container signed in against the test service, with the runner's
// side of the push channel scripted by the test: its status, its answer to
// "enable", the calls it received and the events it holds.
#include "core/file/features_channel.h"
#include "core/platform/channel_json.h"
#include "core/platform/platform_channel.h"
#include "core/storage/protected_key_value_store.h"
#include "features/push/application/push_manager.h"
#include "features/push/application/push_providers.h"
#include "features/push/infrastructure/platform_push_native_service.h"
#include "tests/support/signed_in_app.h"

namespace verdane::test {

inline const QString kTestChannelUrl = QStringLiteral("https://db5p.notify.windows.com/?token=AwYAAAB");

struct ScriptedPushSide {
    Json status{{"provider", "WNS"}, {"configured", true}};
    Json enableAnswer{{"permissionGranted", true}, {"token", kTestChannelUrl.toStdString()}};
    Json events = Json::array();
    QStringList calls;

    // The handler captures this object's address, so the object must stay in place for as long as
    // the messenger can call it.
    void install(PlatformMessenger& messenger) {
        messenger.setMethodCallHandler(kPushChannel, [this](QString method, QVariant) -> QCoro::Task<QVariant> {
            return answer(this, method);
        });
    }

private:
    static QCoro::Task<QVariant> answer(ScriptedPushSide* side, QString method) {
        side->calls << method;
        if (method == QLatin1String("status")) {
            co_return channelValueFromJson(side->status);
        }
        if (method == QLatin1String("enable")) {
            co_return channelValueFromJson(side->enableAnswer);
        }
        if (method == QLatin1String("takeEvents")) {
            // Events are handed out once: the exchange leaves an empty array, so a second
            // takeEvents gets an empty list.
            const Json events = std::exchange(side->events, Json::array());
            co_return channelValueFromJson(events);
        }
        // Other methods, "disable" among them, are answered with an empty value but are still
        // recorded in calls.
        co_return QVariant();
    }
};

class PushAppTest : public SignedInAppTest {
protected:
    // Opens the app as `user`; with `nativeSide` false the runner has no push channel.
    void openPushApp(const QString& user = QStringLiteral("u1"), bool nativeSide = true,
                     std::vector<ProviderOverride> extra = {}) {
        // A second opening gets a fresh messenger, while native_ keeps its script and its recorded
        // calls across openings.
        messenger_ = std::make_shared<PlatformMessenger>();
        if (nativeSide) {
            native_.install(*messenger_);
        }
        extra.push_back(platformMessengerProvider.overrideWithValue(messenger_));
        openApp({.signIn = user, .overrides = std::move(extra)});
    }

    std::shared_ptr<PushManager> manager() { return container().read(pushManagerProvider); }

    QString recordKey(const char* name) {
        return PushManager::recordPrefix(container().read(httpClientProvider)->options().baseUrl) + QLatin1Char('.') +
               QString::fromLatin1(name);
    }
    std::optional<Json> record(const char* name) {
        const std::optional<QString> text = await(container().read(protectedKeyValueStoreProvider)->read(recordKey(name)));
        return text ? json::parse(*text) : std::nullopt;
    }
    void dropRecord(const char* name) { await(container().read(protectedKeyValueStoreProvider)->remove(recordKey(name))); }

    // The service's device records, whoever owns them.
    Json serviceDevices() {
        const Json auth = service().state(QStringLiteral("auth"));
        // Before the first registration the key may be absent; the empty object lets callers take
        // size() and get 0.
        return auth.contains("pushDevices") ? auth["pushDevices"] : Json::object();
    }

    ScriptedPushSide native_;
    std::shared_ptr<PlatformMessenger> messenger_;
};

}  // namespace verdane::test
