#pragma once
// The runner's side of the channel "com.hollowmere.verdane/updates": who this
// build is ("host"), where update downloads go ("cacheDirectory") and the
// installer hand-over ("install"), which proves the file again and then
// refuses: this system has no installer to start.
#include "core/platform/platform_channel.h"

#include <QString>

namespace verdane {

struct UpdatesChannelSettings {
    // "website" for a build that updates itself from the website.
    QString channel = QStringLiteral("development");

    // The channel of VERDANE_UPDATE_CHANNEL, "development" when it is not set.
    static UpdatesChannelSettings fromEnvironment();
};

// The handler of the channel's calls; the cache directory is the app's cache folder + "/updates".
PlatformMessenger::Handler updatesChannelHandler(UpdatesChannelSettings settings);

// Registers it on the process messenger.
void installUpdatesChannel();

}  // namespace verdane
