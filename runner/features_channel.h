#pragma once
// The runner's side of the channel "com.hollowmere.verdane/features": its
// handlers on the process messenger, which the container hands out.
namespace verdane {

// "savePng" asks where to save the PNG with the desktop's save dialog.
void installFeaturesChannel();

}  // namespace verdane
