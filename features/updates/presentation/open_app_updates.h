#pragma once
// How the update page is reached: openAppUpdates pushes it over everything, signed in or
// not, when this build may update itself from the website.
#include <QCoroTask>
#include <QtGlobal>

class QWidget;

namespace verdane {

// Pushes the update page with `minimumBuild` and completes when it has been
// closed; completes at once, showing nothing, when website updates are not
// allowed (or `context` is gone by then).
QCoro::Task<> openAppUpdates(QWidget* context, qint64 minimumBuild = 0);

}  // namespace verdane
