#pragma once
// The records endpoints of the test service for a signed-in user: accounts
// seeded, a login through the service, and a client over the production
// chain that carries the user's access token.
#include "features/verdane/infrastructure/verdane_api_service.h"

#include "tests/support/async.h"
#include "tests/support/service_chain.h"
#include "tests/support/test_service.h"

#include <memory>

namespace verdane::test {

class VerdaneServiceTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        seedAccounts();
    }

    // A fresh service with the two accounts and nothing else.
    void resetService() {
        service().reset();
        seedAccounts();
    }

    void seedAccounts() {
        service().setState("auth", Json::parse(R"({"users":[
            {"userId":"u1","phoneNumber":"13800000001","password":"pw-one"},
            {"userId":"u2","phoneNumber":"13800000002","password":"pw-two"}]})"));
    }

    // A client signed in as u1 or u2.
    std::shared_ptr<HttpClient> signedInClient(const QString& userId = QStringLiteral("u1")) {
        const bool first = userId == QLatin1String("u1");
        auto login = std::make_unique<ServiceChain>(service().url("/api"));
        const HttpResponse answer = await(
            login->client->post(QStringLiteral("/auth/login"),
                                Json{{"phoneNumber", first ? "13800000001" : "13800000002"},
                                     {"password", first ? "pw-one" : "pw-two"},
                                     {"session", {{"installationId", "test-installation"}, {"deviceName", "test"}}}}));
        HttpBaseOptions base;
        base.headers.set(QStringLiteral("Authorization"),
                         QStringLiteral("Bearer ") + json::toQt(answer.json()["data"]["token"].get<std::string>()));
        chains_.push_back(std::make_unique<ServiceChain>(service().url("/api"), std::move(base)));
        return chains_.back()->client;
    }

    std::shared_ptr<domain::VerdaneApiService> apiService(const QString& userId = QStringLiteral("u1"),
                                                          domain::VerdaneApiServiceOptions options = {}) {
        return std::make_shared<domain::VerdaneApiService>(signedInClient(userId), userId, options);
    }

    // `count` actions of u1 in the service, a1 the newest.
    void seedActions(int count, qint64 newest = 1'750'000'000'000) {
        Json mine = Json::object();
        for (int i = 1; i <= count; ++i) {
            const std::string id = "a" + std::to_string(i);
            mine[id] = Json{{"actionId", id},          {"userId", "u1"},     {"title", "action " + std::to_string(i)},
                            {"timestamp", newest - i}, {"type", "POSITIVE"}, {"seedIds", Json::array({1})},
                            {"createdAt", newest - i}};
        }
        Json document = service().state("actions");
        if (!document.is_object()) {
            document = Json::object();
        }
        document["u1"] = std::move(mine);
        service().setState("actions", document);
    }

    // The chain of the last signed-in client: what reached its transport.
    ServiceChain& lastChain() { return *chains_.back(); }

private:
    std::vector<std::unique_ptr<ServiceChain>> chains_;
};

}  // namespace verdane::test
