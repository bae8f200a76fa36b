#pragma once
// The start-up sequence: each step awaited before the next, then the
// container with its start values and the root view. A step that is not
// allowed to fail and fails ends start-up with an error naming the step.
#include "app/app_licenses.h"

#include <QCoroTask>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QMessageBox;

namespace verdane {

class MyApp;
class ProviderContainer;

// What lives from the end of start-up to the end of the event loop.
struct RunningApp {
    LicenseRegistry licenses;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<MyApp> window;
    QPointer<QMessageBox> failure;
};

struct StartUpOptions {
    // The logical size of the display the first view opens on.
    std::function<QSizeF()> displaySize;
    // Ends the process with a code once a failure has been shown.
    std::function<void(int)> exit;
};

// Runs the steps; on an uncaught failure shows an error dialog naming the
// step, and exits with code 1 when it is closed. Never throws.
QCoro::Task<> startApplication(RunningApp& app, StartUpOptions options);

}  // namespace verdane
