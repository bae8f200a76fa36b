#pragma once
// The app's container signed in against its own test service, for a
// benchmark: the start the tests' SignedInAppTest makes (every part's wiring,
// a home in a temporary folder, the two seeded accounts), outside a test run.
//
//   BenchSignedInApp app([](test::TestService& service) { service.setState(...); },
//                        {.signIn = QStringLiteral("u1")});
//   app.container().read(...);
#include "tests/support/signed_in_app.h"

#include <functional>

namespace verdane::bench {

class BenchSignedInApp : public test::SignedInAppTest {
public:
    // `seed` fills the service's state before the app opens.
    explicit BenchSignedInApp(const std::function<void(test::TestService&)>& seed, test::SignedInAppOptions options) {
        TestServiceTest::SetUpTestSuite();
        SignedInAppTest::SetUp();
        if (seed) {
            seed(service());
        }
        openApp(std::move(options));
    }
    ~BenchSignedInApp() override {
        SignedInAppTest::TearDown();
        TestServiceTest::TearDownTestSuite();
    }
    void TestBody() override {}

    using SignedInAppTest::container;
    using TestServiceTest::service;
};

}  // namespace verdane::bench
