#pragma once
// The app's container against the test service, signed in as "u1", with the
// profile's clock and timers in the test's hands.
#include "core/di/provider.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"
#include "tests/support/signed_in_app.h"

#include <QDateTime>

#include <functional>

namespace verdane::test {

class ProfileServiceTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        profileTimers_ = std::make_shared<ManualTimers>();
    }

    void openProfileApp(std::optional<QString> user = QStringLiteral("u1"), std::vector<ProviderOverride> extra = {}) {
        std::vector<ProviderOverride> overrides{
            profileClockProvider.overrideWithValue(
                std::make_shared<std::function<QDateTime()>>([this] { return profileNow; })),
            profileTimersProvider.overrideWithValue(profileTimers_)};
        for (ProviderOverride& each : extra) {
            overrides.push_back(std::move(each));
        }
        openApp({.signIn = user, .overrides = std::move(overrides)});
    }

    std::shared_ptr<ProfileController> profileController() { return container().read(profileControllerProvider); }

    // The profile document of the service for `userId`, with `fields` over the account.
    void seedProfile(const QString& userId, Json fields) {
        Json document = service().state(QStringLiteral("profile"));
        if (!document.is_object()) {
            document = Json::object();
        }
        document[userId.toStdString()]["fields"] = std::move(fields);
        service().setState(QStringLiteral("profile"), document);
    }

    ManualTimers& profileTimers() { return *profileTimers_; }

    QDateTime profileNow = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000);

private:
    std::shared_ptr<ManualTimers> profileTimers_;
};

}  // namespace verdane::test
