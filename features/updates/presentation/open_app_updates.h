#pragma once
// How the update page is reached: its route, and openAppUpdates, which pushes
// it over everything when this build may update itself from the website.
#include "core/navigation/route.h"

#include <QCoroTask>

class QWidget;

namespace verdane {

inline const QString kAppUpdatesRoutePath = QStringLiteral("/app-updates");

// The page route of kAppUpdatesRoutePath; its query "minimumBuild" is the page's minimum build.
GoRoute appUpdatesRoute();

// Pushes the update page with `minimumBuild` and completes when it has been
// closed; completes at once, showing nothing, when website updates are not
// allowed (or `context` is gone by then).
QCoro::Task<> openAppUpdates(QWidget* context, qint64 minimumBuild = 0);

}  // namespace verdane
