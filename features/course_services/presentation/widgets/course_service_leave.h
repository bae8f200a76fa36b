#pragma once
// Leaving an editor page that wrote its draft first (its route pop guarded
// with guardRoutePop): it closes itself after the next frame, through the
// router when it is a routed page, else its page route.
#include <functional>

class QWidget;

namespace verdane {

// Closes the page after the next frame when `stillMayGo` holds then.
void closeCourseServicePage(QWidget* page, std::function<bool()> stillMayGo);

}  // namespace verdane
