/*
 * Takes and compares snapshots of a file's metadata, by which ConnectionShares notices a changed
 * CA file without opening it.
 */
#include "file_stamp.h"

#include <sys/stat.h>

namespace verdane::http {

bool FileStamp::operator==(const FileStamp& other) const {
    return path == other.path && exists == other.exists && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    stamp.path = path;
    struct stat info {};
    // On failure the defaults stay, so two stamps of one missing path are equal.
    if (!path.empty() && ::stat(path.c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.size = info.st_size;
        stamp.modified = info.st_mtim;
    }
    return stamp;
}

}  // namespace verdane::http
