#pragma once
// The container's entries of the file services that need the platform's
// dialogs and image picker (replaced by scripted ones in tests).
#include "core/di/provider.h"

namespace verdane {

class FeatureFileService;
class FileDialogs;
class ImagePicker;
class ImageService;
class LostImageRecoveryService;

extern const Provider<FileDialogs> fileDialogsProvider;
extern const Provider<ImagePicker> imagePickerProvider;
extern const Provider<LostImageRecoveryService> lostImageRecoveryServiceProvider;
extern const Provider<FeatureFileService> featureFileServiceProvider;
extern const Provider<ImageService> imageServiceProvider;

}  // namespace verdane
