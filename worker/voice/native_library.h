#pragma once
// A native library opened by its full path with every symbol bound at once
// and none shared with later libraries, so that two builds of one library
// can live in one process. Stays loaded for the life of the process.
#include <QString>

namespace verdane {

class NativeLibrary {
public:
    // Fails with a StateError naming the path and the loader's reason.
    static NativeLibrary open(const QString& path);
    // Fails with a StateError when the library lacks `name`.
    void* symbol(const char* name) const;
    template <typename Function>
    Function function(const char* name) const {
        return reinterpret_cast<Function>(symbol(name));
    }
    const QString& path() const { return path_; }

private:
    NativeLibrary(void* handle, QString path) : handle_(handle), path_(std::move(path)) {}
    void* handle_;
    QString path_;
};

}  // namespace verdane
