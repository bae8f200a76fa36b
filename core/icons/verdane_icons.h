#pragma once
// Icons the service configures by name and colour, drawn from the bundled
// Material Symbols Outlined font.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace verdane {

enum class VerdaneIconFont { materialSymbols, assistant };

// One glyph of one of the app's icon fonts.
struct VerdaneIcon {
    char32_t codePoint = 0;
    VerdaneIconFont font = VerdaneIconFont::materialSymbols;
    QString text() const { return QString::fromUcs4(&codePoint, 1); }
    bool operator==(const VerdaneIcon&) const = default;
};

inline constexpr char32_t taskAltCodePoint = 0xE2E6;
inline constexpr char32_t wbIncandescentCodePoint = 0xE42E;
// The assistant glyph of the "VerdaneAssistant" font.
inline constexpr VerdaneIcon verdaneAssistantIcon{0xF56B, VerdaneIconFont::assistant};

const std::vector<std::pair<const char*, char32_t>>& verdaneIconTable();

// "material-symbols:<name>" for a name of the table; task_alt otherwise.
VerdaneIcon resolveVerdaneIcon(const std::optional<QString>& name);
// "#RRGGBB" as an opaque colour; nothing for any other text.
std::optional<QColor> configuredIconColor(const std::optional<QString>& text);
// Loads the system's font configuration on a thread of its own. Called before
// the QApplication exists, the load overlaps the application's construction;
// the icon fonts' registration waits for it, so the configuration loads once.
void startLoadingFontConfiguration();
// Registers the icon fonts and fills the font database on a worker, while the
// app starts; the first icon font asked for waits for it.
void preloadVerdaneIconFonts();
// The icon font at a pixel size (registered from the app's resources once).
QFont verdaneIconFont(double pixelSize);
// The font that draws `icon`, at a pixel size.
QFont verdaneIconFont(const VerdaneIcon& icon, double pixelSize);
// Draws `icon` at `size` centred in `box`.
void paintVerdaneIcon(QPainter& painter, const QRectF& box, const VerdaneIcon& icon, double size, const QColor& color);

}  // namespace verdane
