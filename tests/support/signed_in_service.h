#pragma once
// The whole container against the local test service with two seeded
// accounts ("u1" and "u2"): VERDANE_HOME in a temporary folder, the API origin
// pointed at the service, and sign-in through the real auth controller.
//
//   class QueueTest : public verdane::test::SignedInServiceTest {};
//   TEST_F(QueueTest, ...) { signIn("u1"); container().read(...); }
#include "core/di/provider.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace verdane::test {

class SignedInServiceTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("VERDANE_HOME", home_->path().toUtf8());
        qputenv("VERDANE_API_ORIGIN", service().baseUrl().toUtf8());
        qputenv("VERDANE_MEDIA_ORIGIN", service().baseUrl().toUtf8());
        service().setState(QStringLiteral("auth"),
                           Json{{"users", Json::array({account("u1", "13800000001"), account("u2", "13800000002")})}});
    }
    void TearDown() override {
        closeContainer();
        qunsetenv("VERDANE_API_ORIGIN");
        qunsetenv("VERDANE_MEDIA_ORIGIN");
        qunsetenv("VERDANE_HOME");
    }

    // The container, opened with `overrides` on first use.
    ProviderContainer& container(std::vector<ProviderOverride> overrides = {}) {
        if (!container_) {
            prefs_ = await(PreferencesStore::open());
            overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs_));
            container_ = std::make_unique<ProviderContainer>(std::move(overrides));
            await(container_->read(authControllerProvider)->restored());
        }
        return *container_;
    }
    void closeContainer() {
        if (container_) {
            container_->dispose();
        }
        container_.reset();
    }
    // Signs in as "u1" or "u2" (signing out of the current account first).
    void signIn(const QString& userId) {
        const std::shared_ptr<AuthController> controller = container().read(authControllerProvider);
        if (controller->state().isLoggedIn) {
            await(controller->logout());
        }
        await(controller->loginWithPassword(
            userId == QLatin1String("u2") ? QStringLiteral("13800000002") : QStringLiteral("13800000001"),
            QStringLiteral("secret1")));
        ASSERT_EQ(*container().read(currentUserIdProvider), userId);
    }
    void signOut() { await(container().read(authControllerProvider)->logout()); }

private:
    static Json account(const char* userId, const char* phone) {
        return Json{{"userId", userId}, {"phoneNumber", phone}, {"password", "secret1"}, {"username", userId}};
    }

    std::unique_ptr<QTemporaryDir> home_;
    std::shared_ptr<PreferencesStore> prefs_;
    std::unique_ptr<ProviderContainer> container_;
};

}  // namespace verdane::test
