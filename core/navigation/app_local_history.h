#pragma once
// Entries a view adds to the current page's history while something of its
// own is open (a toolbar menu): a back step removes the newest entry first,
// and only when there is none does navigation go back. Each entry belongs to
// the modal layer that was active when it was added, so a dialog opened later
// is closed before the entries under it.
#include <functional>

namespace verdane {

class AppLocalHistory {
public:
    using Removed = std::function<void()>;
    // Adds an entry; `removed` runs when a back step takes it away.
    static int add(Removed removed);
    // Forgets an entry without running its callback; unknown ids are ignored.
    static void remove(int id);
    // Removes the newest entry and runs its callback; false when there is none
    // or it lies under a modal widget opened after it.
    static bool popTop();
    static bool contains(int id);
};

}  // namespace verdane
