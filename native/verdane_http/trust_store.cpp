#include "trust_store.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <mutex>

namespace verdane::http {

namespace {

struct FileStamp {
    std::string path;
    bool exists = false;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& other) const {
        return path == other.path && exists == other.exists && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    stamp.path = path;
    struct stat info {};
    if (!path.empty() && ::stat(path.c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.size = info.st_size;
        stamp.modified = info.st_mtim;
    }
    return stamp;
}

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
    if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &file) == CURLE_OK && file != nullptr) {
        locations.file = file;
    }
    if (curl_easy_getinfo(easy, CURLINFO_CAPATH, &folder) == CURLE_OK && folder != nullptr) {
        locations.folder = folder;
    }
    curl_easy_cleanup(easy);
    return locations;
}

X509_STORE* buildStore(const std::string& extraCaFile) {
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

}  // namespace

X509_STORE* sharedTrustStore(const std::string& extraCaFile) {
    static std::mutex mutex;
    static FileStamp builtFor;
    static X509_STORE* store = nullptr;

    const FileStamp wanted = stampOf(extraCaFile);
    std::lock_guard lock(mutex);
    if (store == nullptr || !(builtFor == wanted)) {
        X509_STORE* fresh = buildStore(extraCaFile);
        if (fresh == nullptr) {
            return nullptr;
        }
        // Requests still holding the old store keep their own reference.
        X509_STORE_free(store);
        store = fresh;
        builtFor = wanted;
    }
    X509_STORE_up_ref(store);
    return store;
}

}  // namespace verdane::http
