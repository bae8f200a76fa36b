#pragma once
// The app's container signed in as "u1" against the test service, with the
// agents' stream plan and state at hand.
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "tests/support/signed_in_app.h"

namespace verdane::test {

class AgentCenterTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1"), .manualTime = true});
    }
    // Faults of the next paid answers (see tools/test_service/ai_stream_endpoints.cpp).
    void plan(Json document) { service().setState(QStringLiteral("ai_stream_plan"), std::move(document)); }
    Json account(const char* user = "u1") { return service().state(QStringLiteral("ai_agents"))[user]; }
    int posts(const QString& path) { return service().requests(QStringLiteral("POST"), path).size(); }
    int gets(const QString& path) { return service().requests(QStringLiteral("GET"), path).size(); }
};

}  // namespace verdane::test
