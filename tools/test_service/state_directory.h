#pragma once
// What makes a stop and start of the service invisible to its clients: the
// state documents, the sign-in key and sessions, the update signing key and
// the id serials, saved as one JSON file (DIR/state.json) after every request
// that changed any of them, before its answer leaves, and loaded at start.
#include "service_state.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <tuple>

namespace verdane::test_service {

class StateDirectory {
public:
    explicit StateDirectory(std::filesystem::path directory);

    // Takes over what an earlier run saved (nothing when the directory holds
    // no state yet); call before serving. Throws std::runtime_error when the
    // saved file cannot be read or is malformed, so a run never starts over it.
    void load(ServiceState& state);
    // Writes the file again (atomically) when anything changed since the last write.
    void saveIfChanged(const ServiceState& state);

private:
    using Versions = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

    std::filesystem::path file() const { return directory_ / "state.json"; }

    std::filesystem::path directory_;
    std::mutex mutex_;
    Versions saved_{};
    bool everSaved_ = false;
};

}  // namespace verdane::test_service
