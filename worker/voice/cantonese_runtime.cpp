/*
 * Loads the ONNX Runtime library and wraps the parts of its C API that the voice needs. One
 * instance serves the whole process: shared() builds it on first use, opening the library,
 * fetching the function table and creating the environment and allocator. Calls that return a
 * status go through check, which turns a failure into an exception. Handles made here belong to
 * the caller, who returns them through releaseValue or releaseSession.
 */
#include "worker/voice/cantonese_runtime.h"

#include "core/error/platform_errors.h"
#include "features/read_aloud/domain/voice_runtime_files.h"
#include "worker/voice/native_library.h"

#include <QFile>
#include <QFileInfo>

namespace verdane {
namespace {

std::unique_ptr<CantoneseRuntime>& sharedRuntime() {
    static std::unique_ptr<CantoneseRuntime> runtime;
    return runtime;
}

}  // namespace

// Replaces the bundled library when set. It is read only while shared() builds an instance, so a
// change takes effect after release().
std::optional<QString> CantoneseRuntime::runtimeLibraryPath;

QString CantoneseRuntime::bundledLibraryPath() {
    // Resolves links to the running program, so the library is looked up beside the real
    // executable and not beside a link or in the working directory.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absolutePath() + QLatin1Char('/') +
           QString::fromLatin1(voice_runtime_files::speechOnnxRuntime);
}

CantoneseRuntime& CantoneseRuntime::shared() {
    auto& runtime = sharedRuntime();
    if (!runtime) {
        // A failed constructor leaves no instance: the next use tries again.
        runtime.reset(new CantoneseRuntime(runtimeLibraryPath.value_or(bundledLibraryPath())));
    }
    return *runtime;
}

// Tensors and sessions have to be gone first: they release themselves through shared(), which
// would build a new runtime for a handle of the old one.
void CantoneseRuntime::release() { sharedRuntime().reset(); }

bool CantoneseRuntime::exists() { return sharedRuntime() != nullptr; }

CantoneseRuntime::CantoneseRuntime(const QString& libraryPath) {
    const NativeLibrary library = NativeLibrary::open(libraryPath);
    const auto apiBase = library.function<OrtGetApiBaseFunction>(onnx_api::entryPoint)();
    // getApi answers null when the library does not offer the requested API version, so both
    // failures end in the same error.
    api_ = apiBase ? apiBase->getApi(onnx_api::version) : nullptr;
    if (!api_) {
        throw StateError(QStringLiteral("ONNX Runtime C API 15 unavailable"));
    }
    check(call<onnx_api::CreateEnv>(onnx_api::createEnv)(onnx_api::loggingErrors, "verdane-cantonese", &handle_));
    // The destructor does not run for a constructor that throws, so the environment created above
    // must be released here.
    try {
        check(call<onnx_api::DisableTelemetryEvents>(onnx_api::disableTelemetryEvents)(handle_));
        check(call<onnx_api::GetAllocatorWithDefaultOptions>(onnx_api::getAllocatorWithDefaultOptions)(&allocator_));
    } catch (...) {
        call<onnx_api::ReleaseEnv>(onnx_api::releaseEnv)(handle_);
        throw;
    }
}

CantoneseRuntime::~CantoneseRuntime() {
    if (handle_) {
        call<onnx_api::ReleaseEnv>(onnx_api::releaseEnv)(handle_);
    }
}

// A null status means success. Any other status is owned by this call and is released before the
// exception leaves.
void CantoneseRuntime::check(OrtStatusHandle* status) {
    if (!status) {
        return;
    }
    const int code = call<onnx_api::GetErrorCode>(onnx_api::getErrorCode)(status);
    const char* text = call<onnx_api::GetErrorMessage>(onnx_api::getErrorMessage)(status);
    // The text belongs to the status, so it is copied before the status is released.
    const std::string message = text ? text : "";
    call<onnx_api::ReleaseStatus>(onnx_api::releaseStatus)(status);
    throw OnnxInferenceError(code, message);
}

// The options are needed only while the session is created, and are released on success and
// failure alike.
OrtSessionHandle* CantoneseRuntime::createSession(const QString& modelPath) {
    OrtSessionOptionsHandle* options = nullptr;
    check(call<onnx_api::CreateSessionOptions>(onnx_api::createSessionOptions)(&options));
    OrtSessionHandle* session = nullptr;
    try {
        check(call<onnx_api::SetThreads>(onnx_api::setIntraOpNumThreads)(options, 2));
        check(call<onnx_api::SetThreads>(onnx_api::setInterOpNumThreads)(options, 1));
        // Without the arena, freed tensor memory is not kept back for later runs; without memory
        // patterns, no allocation plan is kept for repeated input shapes.
        check(call<onnx_api::SessionOptionsCall>(onnx_api::disableCpuMemArena)(options));
        check(call<onnx_api::SessionOptionsCall>(onnx_api::disableMemPattern)(options));
        // The encoded path needs a variable of its own, because constData() points into it during
        // the call.
        const QByteArray path = QFile::encodeName(modelPath);
        check(call<onnx_api::CreateSession>(onnx_api::createSession)(handle_, path.constData(), options, &session));
    } catch (...) {
        call<onnx_api::ReleaseSessionOptions>(onnx_api::releaseSessionOptions)(options);
        throw;
    }
    call<onnx_api::ReleaseSessionOptions>(onnx_api::releaseSessionOptions)(options);
    return session;
}

// Allocates the tensor's memory from the runtime's allocator; the caller fills it through
// tensorData.
OrtValueHandle* CantoneseRuntime::createTensor(const std::vector<int64_t>& shape, int32_t type) {
    OrtValueHandle* value = nullptr;
    check(call<onnx_api::CreateTensorAsOrtValue>(onnx_api::createTensorAsOrtValue)(allocator_, shape.data(),
                                                                                    shape.size(), type, &value));
    return value;
}

void* CantoneseRuntime::tensorData(OrtValueHandle* value) {
    void* data = nullptr;
    check(call<onnx_api::GetTensorMutableData>(onnx_api::getTensorMutableData)(value, &data));
    return data;
}

// Gives the number of elements, not bytes: shape {1, 3, 4} counts 12. The shape info is a separate
// object and is released on both ways out.
std::size_t CantoneseRuntime::tensorLength(OrtValueHandle* value) {
    OrtShapeInfoHandle* info = nullptr;
    check(call<onnx_api::GetTensorTypeAndShape>(onnx_api::getTensorTypeAndShape)(value, &info));
    std::size_t count = 0;
    try {
        check(call<onnx_api::GetTensorShapeElementCount>(onnx_api::getTensorShapeElementCount)(info, &count));
    } catch (...) {
        call<onnx_api::ReleaseShapeInfo>(onnx_api::releaseTensorTypeAndShapeInfo)(info);
        throw;
    }
    call<onnx_api::ReleaseShapeInfo>(onnx_api::releaseTensorTypeAndShapeInfo)(info);
    return count;
}

void CantoneseRuntime::run(OrtSessionHandle* session, const std::vector<const char*>& inputNames,
                           const std::vector<OrtValueHandle*>& inputs, const std::vector<const char*>& outputNames,
                           std::vector<OrtValueHandle*>& outputs) {
    // Null slots ask the runtime to allocate the outputs itself. They also let the caller tell,
    // after an exception, which outputs were filled and need releasing.
    outputs.assign(outputNames.size(), nullptr);
    std::vector<const OrtValueHandle*> constInputs(inputs.begin(), inputs.end());
    check(call<onnx_api::Run>(onnx_api::run)(session, nullptr, inputNames.data(), constInputs.data(), inputs.size(),
                                             outputNames.data(), outputNames.size(), outputs.data()));
}

void CantoneseRuntime::releaseValue(OrtValueHandle* value) {
    // Release calls return no status, so there is nothing to check.
    call<onnx_api::ReleaseValue>(onnx_api::releaseValue)(value);
}

void CantoneseRuntime::releaseSession(OrtSessionHandle* session) {
    call<onnx_api::ReleaseSession>(onnx_api::releaseSession)(session);
}

}  // namespace verdane
