/*
 * Builds the ordered section list and matches paths against it. Positions shift with the practice
 * section, so an index is meaningful only for the list it was taken from.
 */
#include "features/main_scaffold/domain/main_destination.h"

#include <algorithm>

namespace verdane {
namespace {

constexpr VerdaneIcon glyph(char32_t codePoint) { return VerdaneIcon{codePoint}; }

}  // namespace

QList<PageConfig> pageConfigs(bool includePractice) {
    QList<PageConfig> sections{
        {MainDestination::verdane, glyph(0xE268), glyph(0xE268), QStringLiteral("/verdane")},
        {MainDestination::goals, glyph(0xE153), glyph(0xE153), QStringLiteral("/goals")},
    };
    // Inspirations sits at index 3 with practice and at 2 without it.
    if (includePractice) {
        sections.append({MainDestination::tavix, glyph(0xE666), glyph(0xE666), QStringLiteral("/practice")});
    }
    sections.append({MainDestination::inspirations, glyph(0xE90F), glyph(0xE0F0), QStringLiteral("/inspirations")});
    return sections;
}

int currentSectionIndex(const QList<PageConfig>& sections, const QString& path, int storedIndex) {
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (sections[i].route == path) {
            return int(i);
        }
    }
    // With three sections a stored 3 becomes 2. The list must not be empty: the upper bound would
    // be -1, below the lower one, which std::clamp forbids.
    return std::clamp(storedIndex, 0, int(sections.size()) - 1);
}

bool isSectionRoot(const QList<PageConfig>& sections, const QString& path) {
    return std::any_of(sections.begin(), sections.end(), [&](const PageConfig& s) { return s.route == path; });
}

bool isDestinationSelected(const PageConfig& section, const QString& path) {
    if (path == section.route) {
        return true;
    }
    switch (section.destination) {
        case MainDestination::tavix:
            // The closing slash keeps similar names out: "/practice/x" matches, "/practices" does
            // not.
            return path.startsWith(QLatin1String("/practice/"));
        case MainDestination::inspirations:
            return path.startsWith(QLatin1String("/inspirations/"));
        default:
            return false;
    }
}

}  // namespace verdane
