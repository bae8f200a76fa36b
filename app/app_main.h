#pragma once

class QApplication;

namespace verdane {

// Runs the start-up sequence, shows the root view and enters the event loop.
int runApplication(QApplication& application);

}  // namespace verdane
