#pragma once
// Serial numbers of the ids the service makes up ("msg-7", upload names).
// They are process-wide and never restart, not even after a reset, so an id
// is never given twice; a state directory carries them over a restart.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace verdane::test_service {

// The next number of `series`, from 1.
std::int64_t nextSerial(const std::string& series);

// The last number of every series: {series: n}.
nlohmann::ordered_json serialsMemory();
// Takes the numbers of an earlier run; throws std::invalid_argument on a malformed document.
void restoreSerials(const nlohmann::ordered_json& memory);
// Grows whenever a number is taken or restored.
std::uint64_t serialsVersion();

}  // namespace verdane::test_service
