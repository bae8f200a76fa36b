#pragma once
// The user's standard folders. With VERDANE_HOME set, all of them live under
// that directory (documents/, support/, cache/, temp/), for tests and demos.
#include <QString>

namespace verdane {

struct AppFolders {
    // Each call creates the folder (with its parents) when it is missing.
    static QString documents();
    static QString applicationSupport();
    // Files the app can make again (downloads, caches).
    static QString cache();
    static QString temporary();
};

}  // namespace verdane
