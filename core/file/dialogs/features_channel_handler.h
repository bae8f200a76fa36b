#pragma once
// The native side of "com.hollowmere.verdane/features" that the runner
// installs: "savePng" with {"bytes": PNG bytes} asks where to save the image
// and writes it there; it answers true when saved, false when the user
// cancelled or the bytes are not a PNG or could not be written.
#include "core/platform/platform_channel.h"

#include <memory>

namespace verdane {

class FileDialogs;

PlatformMessenger::Handler featuresChannelHandler(std::shared_ptr<FileDialogs> dialogs);

}  // namespace verdane
