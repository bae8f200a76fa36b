#pragma once
// The file names under which this platform's runtime bundles install their
// libraries: the table of runtimes writes them, the voice worker loads them.
namespace verdane::voice_runtime_files {

inline constexpr const char* speechOnnxRuntime = "libonnxruntime.so";
inline constexpr const char* speechLibrary = "libsherpa-onnx-c-api.so";
inline constexpr const char* cantoneseOnnxRuntime = "libcantoort.so";

}  // namespace verdane::voice_runtime_files
