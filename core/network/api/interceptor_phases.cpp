/*
 * Keeps one process-wide table from a step's exact type to its phase bits, with one mutex guarding
 * both declarations and lookups.
 */
#include "core/network/api/interceptor_phases.h"

#include "core/network/api/interceptor.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace verdane::interceptorPhases {

namespace {

struct PhaseTable {
    std::mutex mutex;
    std::unordered_map<std::type_index, unsigned> phases;
};

// A function-local static is built on first use, so declarations made by static constants in other
// source files find the table ready, whatever order those files are initialised in.
PhaseTable& phaseTable() {
    static PhaseTable table;
    return table;
}

// The base's handlers all pass on: a step of the base type itself has none.
[[maybe_unused]] const bool basePhasesDeclared = declare(typeid(Interceptor), 0u);

}  // namespace

bool declare(const std::type_info& type, unsigned phases) {
    PhaseTable& table = phaseTable();
    std::lock_guard lock(table.mutex);
    // A later declaration for the same type replaces the earlier one; bits outside the three
    // phases are dropped, so 9 is stored as 1.
    table.phases.insert_or_assign(std::type_index(type), phases & every);
    return true;
}

unsigned of(const Interceptor& step) {
    PhaseTable& table = phaseTable();
    std::lock_guard lock(table.mutex);
    const auto found = table.phases.find(std::type_index(typeid(step)));
    return found != table.phases.end() ? found->second : every;
}

}  // namespace verdane::interceptorPhases
