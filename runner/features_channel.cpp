/*
 * Registers the handler for kFeaturesChannel on the process messenger and gives it a QtFileDialogs
 * object to work with.
 */
#include "runner/features_channel.h"

#include "core/file/dialogs/features_channel_handler.h"
#include "core/file/dialogs/qt_file_dialogs.h"
#include "core/file/features_channel.h"

namespace verdane {

void installFeaturesChannel() {
    processMessenger()->setMethodCallHandler(kFeaturesChannel,
                                             featuresChannelHandler(std::make_shared<QtFileDialogs>()));
}

}  // namespace verdane
