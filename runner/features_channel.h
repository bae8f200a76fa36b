#pragma once
// The runner's side of the channel "com.hollowmere.verdane/features".
namespace verdane {

// "savePng" with {"bytes": PNG bytes}: asks where to save the image and
// writes it there; answers true when it was saved, false when the user
// cancelled or the bytes are not a PNG or could not be written.
// Installed on the process messenger, which the container hands out.
void installFeaturesChannel();

}  // namespace verdane
