#pragma once
// The Cantonese voice's bridge to ONNX Runtime: loads the library, holds the
// environment and the default allocator, and offers the calls the model
// needs, each failed call turned into an error. One instance per process,
// made on first use and forgotten by `release`.
#include "worker/voice/onnx_runtime_api.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace verdane {

// A failed ONNX Runtime call: its error code and message.
class OnnxInferenceError : public std::runtime_error {
public:
    OnnxInferenceError(int code, const std::string& message)
        : std::runtime_error("ONNX Runtime error " + std::to_string(code) + ": " + message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

class CantoneseRuntime {
public:
    // The library to load when the next instance is made; none loads the one
    // beside the program.
    static std::optional<QString> runtimeLibraryPath;
    // The library the application ships, beside the program.
    static QString bundledLibraryPath();

    // The shared instance, made when there is none.
    static CantoneseRuntime& shared();
    // Releases the shared environment, if any; the next use makes a new instance.
    static void release();
    static bool exists();

    OrtSessionHandle* createSession(const QString& modelPath);
    OrtValueHandle* createTensor(const std::vector<int64_t>& shape, int32_t type);
    void* tensorData(OrtValueHandle* value);
    std::size_t tensorLength(OrtValueHandle* value);
    void run(OrtSessionHandle* session, const std::vector<const char*>& inputNames,
             const std::vector<OrtValueHandle*>& inputs, const std::vector<const char*>& outputNames,
             std::vector<OrtValueHandle*>& outputs);
    void releaseValue(OrtValueHandle* value);
    void releaseSession(OrtSessionHandle* session);
    // Nothing for a null status; else throws its code and message (the status is released).
    void check(OrtStatusHandle* status);

    ~CantoneseRuntime();
    CantoneseRuntime(const CantoneseRuntime&) = delete;
    CantoneseRuntime& operator=(const CantoneseRuntime&) = delete;

private:
    explicit CantoneseRuntime(const QString& libraryPath);
    template <typename Function>
    Function call(onnx_api::Slot slot) const {
        return onnx_api::entry<Function>(api_, slot);
    }

    OrtApiTable api_ = nullptr;
    OrtEnvHandle* handle_ = nullptr;
    OrtAllocatorHandle* allocator_ = nullptr;
};

}  // namespace verdane
