#pragma once
// One entry of the expanded side navigation.
#include "core/icons/verdane_icons.h"

#include <QString>

#include <functional>

namespace verdane {

struct SideNavigationItem {
    QString id;  // a route path, or "feature-menu-overflow"
    QString key;
    VerdaneIcon icon;
    QString label;
    std::function<void()> onTap;
    bool selected = false;
};

inline const QString featureMenuOverflowId = QStringLiteral("feature-menu-overflow");

}  // namespace verdane
