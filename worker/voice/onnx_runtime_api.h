/*
 * Describes just enough of the C interface to call it without its own header. The exported entry
 * point yields a base table, whose getApi answers the main function table for a requested version.
 * A function is then reached by pairing its slot with the matching pointer type in `entry`. Calls
 * that can fail return a status, which is null on success and must otherwise be released.
 */
#pragma once
// The few entry points of ONNX Runtime's C interface that the Cantonese
// voice uses. The library hands out a table of function pointers; the
// positions below are those of the table's first, frozen section, which
// every later version (15 included) keeps in place.
#include <cstddef>
#include <cstdint>

extern "C" {

// Declared but not defined, as these objects are handled by pointer only. Separate types let the
// compiler refuse, say, a session where a value is expected.
struct OrtStatusHandle;
struct OrtEnvHandle;
struct OrtSessionHandle;
struct OrtSessionOptionsHandle;
struct OrtValueHandle;
struct OrtAllocatorHandle;
struct OrtShapeInfoHandle;
struct OrtRunOptionsHandle;

using OrtApiTable = void* const*;

// The order of the two members is part of the binary layout and must not change.
struct OrtApiBaseTable {
    OrtApiTable (*getApi)(uint32_t version);
    const char* (*getVersionString)();
};

using OrtGetApiBaseFunction = const OrtApiBaseTable* (*)();
}

namespace verdane::onnx_api {

// The version to ask getApi for; it answers null when the library does not support it.
inline constexpr uint32_t version = 15;
inline constexpr const char* entryPoint = "OrtGetApiBase";
inline constexpr int loggingErrors = 3;
// Element types, as passed to createTensorAsOrtValue.
inline constexpr int32_t floatType = 1;
inline constexpr int32_t int32Type = 6;

// Positions in the table.
enum Slot : std::size_t {
    // Zero-based indexes, so 1 is the second pointer in the table. The gaps are entries not used
    // here; closing them up would select the wrong functions.
    getErrorCode = 1,
    getErrorMessage = 2,
    createEnv = 3,
    disableTelemetryEvents = 6,
    createSession = 7,
    run = 9,
    createSessionOptions = 10,
    disableMemPattern = 17,
    disableCpuMemArena = 19,
    setIntraOpNumThreads = 24,
    setInterOpNumThreads = 25,
    createTensorAsOrtValue = 48,
    getTensorMutableData = 51,
    getTensorShapeElementCount = 64,
    getTensorTypeAndShape = 65,
    getAllocatorWithDefaultOptions = 78,
    // The release functions return nothing, so their results do not go through a status check.
    releaseEnv = 92,
    releaseStatus = 93,
    releaseSession = 95,
    releaseValue = 96,
    releaseTensorTypeAndShapeInfo = 99,
    releaseSessionOptions = 100,
    // The table's first section ends here.
    frozenSlots = 102,
};

using GetErrorCode = int (*)(const OrtStatusHandle*);
using GetErrorMessage = const char* (*)(const OrtStatusHandle*);
using CreateEnv = OrtStatusHandle* (*)(int level, const char* logId, OrtEnvHandle** out);
using DisableTelemetryEvents = OrtStatusHandle* (*)(const OrtEnvHandle*);
using CreateSession = OrtStatusHandle* (*)(const OrtEnvHandle*, const char* path, const OrtSessionOptionsHandle*,
                                           OrtSessionHandle** out);
using Run = OrtStatusHandle* (*)(OrtSessionHandle*, const OrtRunOptionsHandle*, const char* const* inputNames,
                                 const OrtValueHandle* const* inputs, std::size_t inputCount,
                                 const char* const* outputNames, std::size_t outputCount, OrtValueHandle** outputs);
using CreateSessionOptions = OrtStatusHandle* (*)(OrtSessionOptionsHandle** out);
using SessionOptionsCall = OrtStatusHandle* (*)(OrtSessionOptionsHandle*);
using SetThreads = OrtStatusHandle* (*)(OrtSessionOptionsHandle*, int threads);
using CreateTensorAsOrtValue = OrtStatusHandle* (*)(OrtAllocatorHandle*, const int64_t* shape, std::size_t rank,
                                                    int32_t type, OrtValueHandle** out);
using GetTensorMutableData = OrtStatusHandle* (*)(OrtValueHandle*, void** out);
using GetTensorShapeElementCount = OrtStatusHandle* (*)(const OrtShapeInfoHandle*, std::size_t* out);
using GetTensorTypeAndShape = OrtStatusHandle* (*)(const OrtValueHandle*, OrtShapeInfoHandle** out);
using GetAllocatorWithDefaultOptions = OrtStatusHandle* (*)(OrtAllocatorHandle** out);
using ReleaseEnv = void (*)(OrtEnvHandle*);
using ReleaseStatus = void (*)(OrtStatusHandle*);
using ReleaseSession = void (*)(OrtSessionHandle*);
using ReleaseValue = void (*)(OrtValueHandle*);
using ReleaseShapeInfo = void (*)(OrtShapeInfoHandle*);
using ReleaseSessionOptions = void (*)(OrtSessionOptionsHandle*);

// The table is untyped, so the compiler cannot check the pairing: entry<ReleaseStatus>(table,
// releaseStatus) reads pointer 93 and casts it. A type that does not belong to the slot would
// compile and then call with the wrong signature. Neither a null table nor the slot's range is
// checked.
template <typename Function>
Function entry(OrtApiTable table, Slot slot) {
    return reinterpret_cast<Function>(table[slot]);
}

}  // namespace verdane::onnx_api
