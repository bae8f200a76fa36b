// verdane_test_service --cert-dir DIR [--port N] [--port-file FILE] [--state-dir STATE]
// Serves HTTPS on 127.0.0.1 with a fresh CA written to DIR/ca.pem and an
// update signing key, whose public half and id go to DIR/update-public-key.txt
// and DIR/update-key-id.txt; port 0
// (the default) picks a free port. The chosen port is printed and, with
// --port-file, written to FILE once the server accepts connections.
// It runs until a signal ends it. Without --state-dir it keeps everything in
// memory; with it, accounts, sign-ins, records and the signing keys are saved
// in STATE after every change and taken up again at the next start.
#include "test_server.h"
#include "tls_identity.h"
#include "update_signing_key.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

struct Options {
    std::filesystem::path certDir;
    int port = 0;
    std::optional<std::filesystem::path> portFile;
    std::optional<std::filesystem::path> stateDir;
};

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--cert-dir") {
            options.certDir = value;
        } else if (name == "--port") {
            options.port = std::stoi(value);
        } else if (name == "--port-file") {
            options.portFile = value;
        } else if (name == "--state-dir") {
            options.stateDir = value;
        } else {
            return std::nullopt;
        }
    }
    if (argc % 2 == 0 || options.certDir.empty()) {
        return std::nullopt;
    }
    return options;
}

void writePortFile(const std::filesystem::path& file, int port) {
    const auto partial = std::filesystem::path(file.string() + ".partial");
    std::ofstream(partial) << port << '\n';
    std::filesystem::rename(partial, file);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace verdane::test_service;
    std::optional<Options> options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception&) {
    }
    if (!options) {
        std::cerr << "usage: verdane_test_service --cert-dir DIR [--port N] [--port-file FILE] [--state-dir STATE]\n";
        return 2;
    }

    try {
        const TlsIdentity identity = TlsIdentity::create();
        TestServer server(identity);
        if (options->stateDir) {
            server.keepStateIn(*options->stateDir);
        }
        identity.writeCertificates(options->certDir);
        UpdateSigningKey::current().writeTrust(options->certDir);
        const int port = server.bind(options->port);

        // Connections queue in the backlog from bind on, so the port is usable from here.
        if (options->portFile) {
            writePortFile(*options->portFile, port);
        }
        std::cout << "verdane_test_service listening on https://127.0.0.1:" << port << std::endl;
        return server.run() ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "verdane_test_service: " << error.what() << '\n';
        return 1;
    }
}
