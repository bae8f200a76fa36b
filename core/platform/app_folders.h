#pragma once
// The user's standard folders. With VERDANE_HOME set, all of them live under
// that directory (documents/, support/, cache/, temp/), for tests and demos.
// The app's own folders (support and cache, and all four under VERDANE_HOME)
// are the user's alone: 0700, their content without group or other access.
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
