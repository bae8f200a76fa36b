/*
 * Counts up one number per series in a single process-wide table behind a mutex. Taking and
 * restoring numbers both raise a version, which lets a saver see that the table changed without
 * comparing it.
 */
#include "serials.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace verdane::test_service {
namespace {

struct Serials {
    std::mutex mutex;
    std::map<std::string, std::int64_t> last;
    std::uint64_t version = 0;
};

// A local static is built on first use, so callers running during static initialisation find it
// ready.
Serials& serials() {
    static Serials instance;
    return instance;
}

}  // namespace

std::int64_t nextSerial(const std::string& series) {
    std::lock_guard lock(serials().mutex);
    ++serials().version;
    // A new series starts at 0 in the map, so its first number is 1.
    return ++serials().last[series];
}

nlohmann::ordered_json serialsMemory() {
    std::lock_guard lock(serials().mutex);
    nlohmann::ordered_json memory = nlohmann::ordered_json::object();
    for (const auto& [series, last] : serials().last) {
        memory[series] = last;
    }
    return memory;
}

void restoreSerials(const nlohmann::ordered_json& memory) {
    if (!memory.is_object()) {
        throw std::invalid_argument("the saved serial numbers are malformed");
    }
    // Filled completely before the lock is taken, so a malformed document leaves the current
    // numbers as they were.
    std::map<std::string, std::int64_t> last;
    for (const auto& [series, number] : memory.items()) {
        if (!number.is_number_integer()) {
            throw std::invalid_argument("the saved serial number of " + series + " is malformed");
        }
        last[series] = number.get<std::int64_t>();
    }
    std::lock_guard lock(serials().mutex);
    serials().last = std::move(last);
    ++serials().version;
}

std::uint64_t serialsVersion() {
    std::lock_guard lock(serials().mutex);
    return serials().version;
}

}  // namespace verdane::test_service
