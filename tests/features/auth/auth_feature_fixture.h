#pragma once
// The sign-in feature in the app's container against the local test service,
// nobody signed in yet: one account ("u1", kPhone, kPassword), an invitation
// code the service accepts, and the session store of the container.
#include "core/auth/auth_session_providers.h"
#include "core/auth/auth_session_service.h"
#include "tests/support/signed_in_app.h"

namespace verdane::test {

inline const QString kPhone = QStringLiteral("13800000001");
inline const QString kPassword = QStringLiteral("secret1");

class AuthFeatureTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        Json state = service().state(QStringLiteral("auth"));
        state["invitationCodes"] = Json::array({"AB12C3"});
        service().setState(QStringLiteral("auth"), state);
        openContainer();
    }
    // A new process over the same files, with `appOptions`.
    void openContainer() { openApp(appOptions); }
    std::shared_ptr<AuthSessionService> sessions() { return container().read(authSessionServiceProvider); }
    QString installationId() {
        await(sessions()->initialize());
        return json::toQt(sessions()->document()->at("installationId").get<std::string>());
    }
    void signIn() { SignedInAppTest::signIn(QStringLiteral("u1")); }

    SignedInAppOptions appOptions;
};

}  // namespace verdane::test
