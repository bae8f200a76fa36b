#pragma once
// The HTTPS server: every request goes through one dispatcher that logs it,
// then answers from the route scripts, then from the registered endpoints,
// and otherwise with a 404 envelope. Paths under "/__control/" belong to the
// test fixture and are neither logged nor scriptable. With a state directory,
// whatever a request changed is saved before its answer leaves.
#include "service_context.h"
#include "state_directory.h"
#include "tls_identity.h"

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>

namespace verdane::test_service {

class TestServer {
public:
    explicit TestServer(const TlsIdentity& identity);

    // Binds 127.0.0.1:`port` (0 = any free port) and answers the port; throws on failure.
    int bind(int port);
    // Serves until the process ends; false when serving could not start.
    bool run();

    ServiceContext& context() { return context_; }
    // Loads the directory's state and keeps saving into it; call before run().
    void keepStateIn(const std::filesystem::path& directory);

private:
    void dispatch(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader* reader);

    ServiceContext context_;
    std::unique_ptr<StateDirectory> stateDirectory_;
    httplib::SSLServer server_;
};

}  // namespace verdane::test_service
