#pragma once
// Material 3 tonal-spot colour roles computed once from each seed colour
// (tools/theme/generate_schemes.mjs writes the table).
#include <QtGlobal>

#include <array>
#include <vector>

namespace verdane {

// Role order of `roles`; AppColorScheme::fromGenerated reads it in this order.
inline constexpr int generatedRoleCount = 34;

struct GeneratedColorScheme {
    quint32 seed = 0;
    bool dark = false;
    std::array<quint32, generatedRoleCount> roles{};
};

const std::vector<GeneratedColorScheme>& generatedColorSchemes();

}  // namespace verdane
