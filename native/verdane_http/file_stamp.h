#pragma once
// What tells one version of a file from another without reading it: its
// name, whether it exists, its size and its modification time.
#include <sys/types.h>

#include <ctime>
#include <string>

namespace verdane::http {

struct FileStamp {
    std::string path;
    bool exists = false;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& other) const;
};

// The stamp of `path` now; an empty path or a missing file does not exist.
FileStamp stampOf(const std::string& path);

}  // namespace verdane::http
