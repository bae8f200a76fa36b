#pragma once
// The sign-in feature in a real container against the local test service:
// VERDANE_HOME in a temporary folder, the API origin pointed at the service,
// one seeded account, and the controller, store and client from the providers.
#include "core/auth/auth_session_providers.h"
#include "core/auth/auth_session_service.h"
#include "core/di/provider.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QTemporaryDir>

namespace verdane::test {

inline const QString kPhone = QStringLiteral("13800000001");
inline const QString kPassword = QStringLiteral("secret1");

class AuthFeatureTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("VERDANE_HOME", home_->path().toUtf8());
        qputenv("VERDANE_API_ORIGIN", service().baseUrl().toUtf8());
        qputenv("VERDANE_MEDIA_ORIGIN", service().baseUrl().toUtf8());
        service().setState(QStringLiteral("auth"),
                           Json{{"users", Json::array({Json{{"userId", "u1"},
                                                            {"phoneNumber", json::toStd(kPhone)},
                                                            {"password", json::toStd(kPassword)},
                                                            {"username", "Ann"}}})},
                                {"invitationCodes", Json::array({"AB12C3"})}});
        openContainer();
    }
    void TearDown() override {
        container_.reset();
        qunsetenv("VERDANE_API_ORIGIN");
        qunsetenv("VERDANE_MEDIA_ORIGIN");
        qunsetenv("VERDANE_HOME");
    }
    // A new process over the same files.
    void openContainer() {
        if (container_) {
            container_->dispose();
        }
        container_.reset();
        prefs_ = await(PreferencesStore::open());
        container_ = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{sharedPreferencesProvider.overrideWithValue(prefs_)});
        controller_ = container_->read(authControllerProvider);
        sessions_ = container_->read(authSessionServiceProvider);
        await(controller_->restored());
    }
    QString installationId() {
        await(sessions_->initialize());
        return json::toQt(sessions_->document()->at("installationId").get<std::string>());
    }
    void signIn() {
        await(controller_->loginWithPassword(kPhone, kPassword));
        ASSERT_TRUE(controller_->state().isLoggedIn);
    }

    std::unique_ptr<QTemporaryDir> home_;
    std::shared_ptr<PreferencesStore> prefs_;
    std::unique_ptr<ProviderContainer> container_;
    std::shared_ptr<AuthController> controller_;
    std::shared_ptr<AuthSessionService> sessions_;
};

}  // namespace verdane::test
