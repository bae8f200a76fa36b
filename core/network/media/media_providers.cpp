/*
 * Builds the file and media services from other container entries. The API client is the common
 * root: its configuration decides which hosts the file service, the URL cache and the
 * network-image cache accept. The services differ in how they follow the signed-in user, either by
 * being rebuilt or by asking at call time.
 */
#include "core/network/media/media_providers.h"

#include "core/database/database_provider.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/media/image_cache_service.h"
#include "core/network/media/image_file_cache_service.h"
#include "core/network/media/network_image_cache.h"
#include "core/network/session/signed_in_user.h"
#include "core/network/upload/file_api_service.h"
#include "core/storage/storage_providers.h"

namespace verdane {

const Provider<FileApiService> fileApiServiceProvider{
    "fileApiServiceProvider", [](Ref& ref) {
        const std::shared_ptr<ApiClient> api = ref.read(apiClientProvider);
        return std::make_shared<FileApiService>(api->httpClient(), MediaUrlPolicy(api->config()),
                                                ref.read(diagnosticStoreProvider));
    }};

const Provider<ImageFileCacheService> imageFileCacheServiceProvider{
    "imageFileCacheServiceProvider", [](Ref& ref) {
        // Watched rather than read, because the service keeps the id it was built with; with a
        // plain read it would go on working for the previous user.
        const QString userId = ref.watch(signedInUserProvider)->state();
        return std::make_shared<ImageFileCacheService>(ref.read(databaseProvider), ref.read(fileApiServiceProvider),
                                                       userId);
    }};

const Provider<ImageCacheService> imageCacheServiceProvider{
    "imageCacheServiceProvider", [](Ref& ref) {
        // The callback looks the user up at each call, so no rebuild is needed. The weak pointer
        // does not keep the user object alive, and once that object is gone the answer is nullopt.
        const std::weak_ptr<SignedInUser> user = ref.read(signedInUserProvider);
        return std::make_shared<ImageCacheService>(
            [user] {
                const std::shared_ptr<SignedInUser> present = user.lock();
                return present ? present->userId() : std::nullopt;
            },
            ref.read(storageServiceProvider), ref.read(fileApiServiceProvider),
            MediaUrlPolicy(ref.read(apiClientProvider)->config()));
    }};

const Provider<NetworkImageCache> networkImageCacheProvider{
    "networkImageCacheProvider", [](Ref& ref) {
        NetworkImageCacheOptions options;
        // Must be set before the cache is constructed, since its fetcher takes its own copy of
        // these options.
        options.fetch.config = ref.read(apiClientProvider)->config();
        return std::make_shared<NetworkImageCache>(std::move(options));
    }};

}  // namespace verdane
