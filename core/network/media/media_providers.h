#pragma once
// The container's entries of the file and media services.
#include "core/di/provider.h"

namespace verdane {

class FileApiService;
class ImageCacheService;
class ImageFileCacheService;
class NetworkImageCache;

// Over the API client's HTTP client; records incomplete rollbacks in the diagnostics store.
extern const Provider<FileApiService> fileApiServiceProvider;
// Per user: rebuilt when the signed-in user changes.
extern const Provider<ImageFileCacheService> imageFileCacheServiceProvider;
// Signed URLs per user, in memory and in the key-value store.
extern const Provider<ImageCacheService> imageCacheServiceProvider;
// The application's one network-image cache.
extern const Provider<NetworkImageCache> networkImageCacheProvider;

}  // namespace verdane
