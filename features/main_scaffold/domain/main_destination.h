#pragma once
// The main sections of the signed-in application, in their fixed order.
#include "core/icons/verdane_icons.h"

#include <QList>
#include <QString>

#include <optional>

namespace verdane {

enum class MainDestination { verdane, goals, tavix, inspirations };

struct PageConfig {
    MainDestination destination;
    VerdaneIcon icon;
    VerdaneIcon selectedIcon;
    QString route;
};

// The sections shown: the practice section only when `includePractice`.
QList<PageConfig> pageConfigs(bool includePractice);

// The section whose route equals the path exactly; without one, the stored
// index clamped to the sections.
int currentSectionIndex(const QList<PageConfig>& sections, const QString& path, int storedIndex);
// Whether `path` is a section's root.
bool isSectionRoot(const QList<PageConfig>& sections, const QString& path);
// Whether the side navigation marks `section` on `path`: its route, or for the
// practice and inspirations sections anything below it.
bool isDestinationSelected(const PageConfig& section, const QString& path);

}  // namespace verdane
