// The unauthenticated diagnostic ping: the service's clock in an envelope.
// State "diagnostics": {"clockOffsetMs": n} moves the service's clock by n ms.
#include "endpoint_registry.h"
#include "envelope.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace verdane::test_service {
namespace {

// A fresh request id in the hyphenated UUID form.
std::string requestId() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const unsigned long long a = random(), b = random();
    char text[37];
    std::snprintf(text, sizeof text, "%08llx-%04llx-4%03llx-a%03llx-%012llx", a >> 32, (a >> 16) & 0xffff, a & 0xfff,
                  b >> 52, b & 0xffffffffffffULL);
    return text;
}

Answer ping(const ServiceRequest&, ServiceContext& context) {
    const nlohmann::ordered_json state = context.state.read("diagnostics");
    const long long offset = state.is_object() ? state.value("clockOffsetMs", 0LL) : 0LL;
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    Answer answer = envelopeAnswer({{"serverTime", now + offset}});
    answer.headers.emplace_back("x-request-id", requestId());
    return answer;
}

const EndpointRegistration diagnosticsEndpoints{
    {"GET", "/api/diagnostics/ping", ping},
};

}  // namespace
}  // namespace verdane::test_service
