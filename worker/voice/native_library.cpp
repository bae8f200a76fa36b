/*
 * Wraps dlopen and dlsym so that a failed load or lookup becomes a StateError.
 */
#include "worker/voice/native_library.h"

#include "core/error/platform_errors.h"

#include <QFile>

#include <dlfcn.h>

namespace verdane {

NativeLibrary NativeLibrary::open(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    void* handle = dlopen(native.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        throw StateError(QStringLiteral("Cannot load ") + path + QStringLiteral(": ") + QString::fromLocal8Bit(dlerror()));
    }
    // The class has no destructor that closes the handle, so copies may share it and found symbols
    // outlive the object.
    return NativeLibrary(handle, path);
}

void* NativeLibrary::symbol(const char* name) const {
    dlerror();
    void* found = dlsym(handle_, name);
    if (!found) {
        throw StateError(QStringLiteral("Missing symbol ") + QString::fromLatin1(name) + QStringLiteral(" in ") + path_);
    }
    return found;
}

}  // namespace verdane
