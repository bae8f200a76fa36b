/*
 * Declares how the container builds the file services. The dialogs and the image picker are the
 * leaves, with Qt implementations; the other entries obtain them through Ref instead of creating
 * their own. Replacing a leaf entry therefore reaches the services built on it.
 */
#include "core/file/dialogs/file_service_providers.h"

#include "core/file/dialogs/qt_file_dialogs.h"
#include "core/file/feature_file_service.h"
#include "core/file/features_channel.h"
#include "core/file/image_service.h"
#include "core/file/lost_image_recovery_service.h"

namespace verdane {

const Provider<FileDialogs> fileDialogsProvider{"fileDialogsProvider",
                                                [](Ref&) { return std::make_shared<QtFileDialogs>(); }};

const Provider<ImagePicker> imagePickerProvider{"imagePickerProvider",
                                                [](Ref&) { return std::make_shared<QtImagePicker>(); }};

// Gets the platform check as a function, not as a result computed here.
const Provider<LostImageRecoveryService> lostImageRecoveryServiceProvider{
    "lostImageRecoveryServiceProvider", [](Ref& ref) {
        return std::make_shared<LostImageRecoveryService>(ref.read(imagePickerProvider),
                                                          &LostImageRecoveryService::platformCanLoseResults);
    }};

// Uses the same channel name as featuresChannelHandler puts in its error text.
const Provider<FeatureFileService> featureFileServiceProvider{
    "featureFileServiceProvider", [](Ref& ref) {
        return std::make_shared<FeatureFileService>(
            ref.read(fileDialogsProvider), PlatformChannel(ref.read(platformMessengerProvider), kFeaturesChannel));
    }};

// Takes the picker from the same entry as the recovery service, so both follow a replacement of
// imagePickerProvider.
const Provider<ImageService> imageServiceProvider{"imageServiceProvider", [](Ref& ref) {
                                                      return std::make_shared<ImageService>(
                                                          ref.read(imagePickerProvider),
                                                          ref.read(lostImageRecoveryServiceProvider));
                                                  }};

}  // namespace verdane
