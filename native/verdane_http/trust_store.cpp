/*
 * Builds an OpenSSL store by adding libcurl's default CA file and folder, then the caller's extra
 * file. Load results are ignored, so one failed source does not prevent the others from being
 * added.
 */
#include "trust_store.h"

#include <curl/curl.h>

namespace verdane::http {

namespace {

// libcurl's built-in CA locations (the ones it would load itself).
struct SystemLocations {
    std::string file;
    std::string folder;
};

SystemLocations systemLocations() {
    SystemLocations locations;
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        return locations;
    }
    char* file = nullptr;
    char* folder = nullptr;
    // The paths are copied into strings because libcurl's pointers need not outlive the handle
    // cleaned up below.
    if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &file) == CURLE_OK && file != nullptr) {
        locations.file = file;
    }
    if (curl_easy_getinfo(easy, CURLINFO_CAPATH, &folder) == CURLE_OK && folder != nullptr) {
        locations.folder = folder;
    }
    curl_easy_cleanup(easy);
    return locations;
}

}  // namespace

X509_STORE* buildTrustStore(const std::string& extraCaFile) {
    // Looked up on the first call only; later calls, from any thread, reuse the result.
    static const SystemLocations system = systemLocations();
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) {
        return nullptr;
    }
    if (!system.file.empty()) {
        X509_STORE_load_file(store, system.file.c_str());
    }
    if (!system.folder.empty()) {
        X509_STORE_load_path(store, system.folder.c_str());
    }
    if (!extraCaFile.empty()) {
        X509_STORE_load_file(store, extraCaFile.c_str());
    }
    return store;
}

}  // namespace verdane::http
