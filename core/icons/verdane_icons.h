#pragma once
// Icons the service configures by name and colour, drawn from the bundled
// Material Symbols Outlined font.
#include <QColor>
#include <QFont>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace verdane {

struct VerdaneIcon {
    char32_t codePoint = 0;
    QString text() const { return QString::fromUcs4(&codePoint, 1); }
    bool operator==(const VerdaneIcon&) const = default;
};

inline constexpr char32_t taskAltCodePoint = 0xE2E6;

const std::vector<std::pair<const char*, char32_t>>& verdaneIconTable();

// "material-symbols:<name>" for a name of the table; task_alt otherwise.
VerdaneIcon resolveVerdaneIcon(const std::optional<QString>& name);
// "#RRGGBB" as an opaque colour; nothing for any other text.
std::optional<QColor> configuredIconColor(const std::optional<QString>& text);
// The icon font at a pixel size (registered from the app's resources once).
QFont verdaneIconFont(double pixelSize);

}  // namespace verdane
