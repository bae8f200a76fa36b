// A stand-in for ONNX Runtime with the entry point and the table positions
// the Cantonese voice uses. Each "model" file holds a JSON script of its
// graph: "prefill", "decode", "local" (how many frames before the end
// signal) or "codec" (samples per frame, and how far "audio_lengths" may
// overstate the audio). It counts live tensors, sessions and environments
// and records what the decode steps and samplings received, for the tests
// to read through the functions at the end.
#include "worker/voice/onnx_runtime_api.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Every call reports through a pointer to this: null means success, and a non-null status belongs
// to the caller until it goes to the releaseStatus slot.
struct OrtStatusHandle {
    int code;
    std::string message;
};
struct OrtEnvHandle {};
struct OrtSessionOptionsHandle {};
struct OrtAllocatorHandle {};
// A tensor as one flat, row-major buffer of four-byte elements. In this code type 1 is filled as
// float and type 6 as int32_t.
struct OrtValueHandle {
    std::vector<int64_t> shape;
    int32_t type;
    std::vector<std::byte> data;
};
struct OrtShapeInfoHandle {
    // Copied from the value when the info is made, so it stays readable after that value is
    // released.
    std::size_t count;
};
struct OrtSessionHandle {
    // Kept parsed for the session's life; runGraph looks its settings up again on each run, with a
    // default for each one left out.
    nlohmann::json script;
};

namespace {

// One record shared by all sessions in the process. The live counts go up on creation and down on
// release, so a test can compare them before and after its teardown.
struct StandinState {
    int liveTensors = 0;
    int liveSessions = 0;
    int liveEnvs = 0;
    // Runs of the "local" graph since the last "prefill"; it serves as the 1-based frame number
    // and decides when the end signal comes.
    int localRuns = 0;
    std::vector<int32_t> pastLengths;
    std::vector<int32_t> maskSums;
    // Matched against the script's "graph" name, not the file path; while empty, no run is made to
    // fail.
    std::string failOn;
};

StandinState& state() {
    static StandinState s;
    return s;
}

OrtAllocatorHandle allocator;

OrtStatusHandle* failure(const std::string& message) { return new OrtStatusHandle{2, message}; }

// A shape without dimensions counts as one element, the empty product, and a zero dimension makes
// the count 0. For example {1, 2, 12} gives 24.
std::size_t elementCount(const std::vector<int64_t>& shape) {
    std::size_t count = 1;
    for (const int64_t d : shape) {
        count *= std::size_t(d);
    }
    return count;
}

// Each tensor is made here, so liveTensors rises in one place. The buffer takes 4 bytes per
// element whatever the type and starts zeroed: {1, 3, 4} takes 48 bytes. The caller owns the
// result.
OrtValueHandle* makeValue(std::vector<int64_t> shape, int32_t type) {
    auto* value = new OrtValueHandle{std::move(shape), type, {}};
    value->data.resize(elementCount(value->shape) * 4);
    ++state().liveTensors;
    return value;
}

template <typename T>
T* elements(OrtValueHandle* value) {
    // T has to be a four-byte type, because makeValue sizes the buffer for that.
    return reinterpret_cast<T*>(value->data.data());
}

// Finds an input by name, as callers may pass them in any order; null when it is absent. Only the
// decode branch tests for null, so prefill, local and codec runs must be given the inputs they
// look up.
const OrtValueHandle* input(const char* const* names, const OrtValueHandle* const* values, std::size_t count,
                            const std::string& name) {
    for (std::size_t i = 0; i < count; ++i) {
        if (name == names[i]) {
            return values[i];
        }
    }
    return nullptr;
}

// Numbers the elements 0, 1, 2 and so on, so each row is distinct. With 3 rows of 4, the last row
// holds 8 to 11, which shows whether a reader took the right row.
OrtValueHandle* hiddenState(const nlohmann::json& script, int64_t rows) {
    const int64_t hidden = script.value("hidden", 4);
    auto* value = makeValue({1, rows, hidden}, 1);
    for (std::size_t i = 0; i < elementCount(value->shape); ++i) {
        elements<float>(value)[i] = float(i);
    }
    return value;
}

// Makes the requested outputs one by one, choosing by graph and output name. Bookkeeping that
// belongs to the run, not to an output, is done only at o == 0, so asking for more outputs does
// not record it twice.
OrtStatusHandle* runGraph(OrtSessionHandle* session, const char* const* names, const OrtValueHandle* const* values,
                          std::size_t count, const char* const* outputNames, std::size_t outputCount,
                          OrtValueHandle** outputs) {
    const nlohmann::json& script = session->script;
    const std::string graph = script.value("graph", "");
    if (!state().failOn.empty() && state().failOn == graph) {
        // Fills one output before failing, as a run may.
        outputs[0] = makeValue({1}, 6);
        return failure("scripted failure of " + graph);
    }
    for (std::size_t o = 0; o < outputCount; ++o) {
        const std::string name = outputNames[o];
        if (graph == "prefill" || graph == "decode") {
            if (graph == "prefill") {
                // A new prefill starts a new utterance, so its frames count from 1 again.
                state().localRuns = 0;
            }
            if (graph == "decode") {
                // This check depends on the inputs alone, so it fails at the first output, before
                // any tensor has been made.
                const auto* lengths = input(names, values, count, "past_valid_lengths");
                if (!lengths || !input(names, values, count, "past_cache")) {
                    return failure("decode without its past");
                }
                if (o == 0) {
                    // Keeps the first element only, one entry per decode run.
                    state().pastLengths.push_back(*reinterpret_cast<const int32_t*>(lengths->data.data()));
                }
            }
            // Prefill gives one row per position of the mask's second dimension; a decode step
            // gives a single row.
            const int64_t rows = graph == "prefill" ? input(names, values, count, "attention_mask")->shape[1] : 1;
            outputs[o] = name == "global_hidden" ? hiddenState(script, rows) : makeValue({1}, 1);
        } else if (graph == "local") {
            const auto* mask = input(names, values, count, "repetition_seen_mask");
            // Must come before any output is filled: both the end signal and the codes below read
            // the localRuns value raised here.
            if (o == 0) {
                int32_t sum = 0;
                // The buffer is in bytes, hence the division by 4. With a mask of zeros and ones
                // the sum is the number of codes marked as seen.
                for (std::size_t i = 0; i < mask->data.size() / 4; ++i) {
                    sum += reinterpret_cast<const int32_t*>(mask->data.data())[i];
                }
                state().maskSums.push_back(sum);
                ++state().localRuns;
            }
            const int vq = script.value("vq", 2);
            // With "frames" at 3, runs 1 to 3 answer 1 and run 4 answers 0, so the end signal
            // arrives on the run after the last frame.
            if (name == "should_continue") {
                outputs[o] = makeValue({1}, 6);
                *elements<int32_t>(outputs[o]) = state().localRuns <= script.value("frames", 3) ? 1 : 0;
            } else {
                outputs[o] = makeValue({1, vq}, 6);
                // Frame f holds the codes f, f + 1, ... (modulo the codebook).
                for (int k = 0; k < vq; ++k) {
                    // With a codebook of 8 and vq 2, run 1 gives 1, 2 and run 7 gives 7, 0. A
                    // "code" entry in the script replaces this with the same code everywhere.
                    elements<int32_t>(outputs[o])[k] =
                        script.contains("code") ? script.value("code", 0) : (state().localRuns + k) % script.value("codebook", 8);
                }
            }
        } else if (graph == "codec") {
            const auto* lengths = input(names, values, count, "audio_code_lengths");
            const int32_t frames = *reinterpret_cast<const int32_t*>(lengths->data.data());
            // 3 frames at 4 samples each give n = 12 samples per channel.
            const int32_t n = frames * script.value("samplesPerFrame", 4);
            if (name == "audio") {
                outputs[o] = makeValue({1, 2, n}, 1);
                // The channels lie one after the other, not interleaved: the first n values are
                // 0.25 and the next n are 0.75, so a mix-up of channels shows in the samples.
                for (int32_t i = 0; i < 2 * n; ++i) {
                    elements<float>(outputs[o])[i] = i < n ? 0.25F : 0.75F;
                }
            } else {
                outputs[o] = makeValue({1}, 6);
                *elements<int32_t>(outputs[o]) = n + script.value("overstate", 0);
            }
        }
    }
    return nullptr;
}

OrtStatusHandle* standinCreateSession(const OrtEnvHandle*, const char* path, const OrtSessionOptionsHandle*,
                               OrtSessionHandle** out) {
    std::ifstream file(path);
    if (!file) {
        return failure(std::string("no model at ") + path);
    }
    std::stringstream text;
    text << file.rdbuf();
    // Exceptions are turned off here, so bad JSON comes back as a discarded value and becomes a
    // status instead of a throw across the C-style interface.
    auto script = nlohmann::json::parse(text.str(), nullptr, false);
    if (script.is_discarded()) {
        return failure(std::string("not a model: ") + path);
    }
    *out = new OrtSessionHandle{std::move(script)};
    // Reached only on success; a failed creation leaves both the count and *out untouched.
    ++state().liveSessions;
    return nullptr;
}

// Static storage starts all null, and a slot that fillTable does not set stays null. Code that
// begins to use another entry needs it added there.
void* table[verdane::onnx_api::frozenSlots];

void fillTable() {
    using namespace verdane::onnx_api;
    // The unary plus turns a captureless lambda into a plain function pointer. The cast to void*
    // drops its signature, so each lambda must match the type the caller casts the slot back to.
    table[getErrorCode] = reinterpret_cast<void*>(+[](const OrtStatusHandle* s) { return s->code; });
    // The text lives inside the status, so it has to be copied before the status is released.
    table[getErrorMessage] = reinterpret_cast<void*>(+[](const OrtStatusHandle* s) { return s->message.c_str(); });
    table[createEnv] = reinterpret_cast<void*>(+[](int, const char*, OrtEnvHandle** out) -> OrtStatusHandle* {
        *out = new OrtEnvHandle;
        ++state().liveEnvs;
        return nullptr;
    });
    table[disableTelemetryEvents] = reinterpret_cast<void*>(+[](const OrtEnvHandle*) -> OrtStatusHandle* { return nullptr; });
    table[createSession] = reinterpret_cast<void*>(&standinCreateSession);
    table[run] = reinterpret_cast<void*>(+[](OrtSessionHandle* session, const OrtRunOptionsHandle*,
                                             const char* const* names, const OrtValueHandle* const* values,
                                             std::size_t count, const char* const* outputNames,
                                             std::size_t outputCount, OrtValueHandle** outputs) {
        return runGraph(session, names, values, count, outputNames, outputCount, outputs);
    });
    table[createSessionOptions] = reinterpret_cast<void*>(+[](OrtSessionOptionsHandle** out) -> OrtStatusHandle* {
        *out = new OrtSessionOptionsHandle;
        return nullptr;
    });
    // Session options are accepted and ignored; one function can fill several slots because none
    // keeps any state.
    const auto optionCall = +[](OrtSessionOptionsHandle*) -> OrtStatusHandle* { return nullptr; };
    const auto threads = +[](OrtSessionOptionsHandle*, int) -> OrtStatusHandle* { return nullptr; };
    table[disableMemPattern] = reinterpret_cast<void*>(optionCall);
    table[disableCpuMemArena] = reinterpret_cast<void*>(optionCall);
    table[setIntraOpNumThreads] = reinterpret_cast<void*>(threads);
    table[setInterOpNumThreads] = reinterpret_cast<void*>(threads);
    table[createTensorAsOrtValue] = reinterpret_cast<void*>(
        +[](OrtAllocatorHandle*, const int64_t* shape, std::size_t rank, int32_t type, OrtValueHandle** out) -> OrtStatusHandle* {
            *out = makeValue(std::vector<int64_t>(shape, shape + rank), type);
            return nullptr;
        });
    // Points into the tensor's own buffer, which is not resized after creation, so the pointer
    // holds until the value is released.
    table[getTensorMutableData] = reinterpret_cast<void*>(+[](OrtValueHandle* value, void** out) -> OrtStatusHandle* {
        *out = value->data.data();
        return nullptr;
    });
    table[getTensorTypeAndShape] = reinterpret_cast<void*>(
        +[](const OrtValueHandle* value, OrtShapeInfoHandle** out) -> OrtStatusHandle* {
            *out = new OrtShapeInfoHandle{elementCount(value->shape)};
            return nullptr;
        });
    table[getTensorShapeElementCount] = reinterpret_cast<void*>(
        +[](const OrtShapeInfoHandle* info, std::size_t* out) -> OrtStatusHandle* {
            *out = info->count;
            return nullptr;
        });
    // Hands out a static object, which the caller does not own and must not delete.
    table[getAllocatorWithDefaultOptions] = reinterpret_cast<void*>(+[](OrtAllocatorHandle** out) -> OrtStatusHandle* {
        *out = &allocator;
        return nullptr;
    });
    table[releaseEnv] = reinterpret_cast<void*>(+[](OrtEnvHandle* env) {
        delete env;
        --state().liveEnvs;
    });
    table[releaseStatus] = reinterpret_cast<void*>(+[](OrtStatusHandle* status) { delete status; });
    table[releaseSession] = reinterpret_cast<void*>(+[](OrtSessionHandle* session) {
        delete session;
        --state().liveSessions;
    });
    table[releaseValue] = reinterpret_cast<void*>(+[](OrtValueHandle* value) {
        delete value;
        --state().liveTensors;
    });
    table[releaseTensorTypeAndShapeInfo] = reinterpret_cast<void*>(+[](OrtShapeInfoHandle* info) { delete info; });
    table[releaseSessionOptions] = reinterpret_cast<void*>(+[](OrtSessionOptionsHandle* options) { delete options; });
}

// Refuses a version newer than the header's with null. The first accepted call fills the table,
// with the run slot showing whether that has happened; later calls return the same table.
OrtApiTable getApi(uint32_t version) {
    if (version > verdane::onnx_api::version) {
        return nullptr;
    }
    if (!table[verdane::onnx_api::run]) {
        fillTable();
    }
    return table;
}

const char* versionString() { return "stand-in"; }

const OrtApiBaseTable apiBase{getApi, versionString};

}  // namespace

extern "C" {
// C linkage keeps the name unmangled and default visibility keeps it exported, so it can be looked
// up by name in the built library.
__attribute__((visibility("default"))) const OrtApiBaseTable* OrtGetApiBase() { return &apiBase; }

// For the tests.
__attribute__((visibility("default"))) int standinLiveTensors() { return state().liveTensors; }
__attribute__((visibility("default"))) int standinLiveSessions() { return state().liveSessions; }
__attribute__((visibility("default"))) int standinLiveEnvs() { return state().liveEnvs; }
// Stays in force until called again; null or an empty name turns it off.
__attribute__((visibility("default"))) void standinFailOn(const char* graph) { state().failOn = graph ? graph : ""; }
// Copies the oldest entries first, at most `most` of them, and returns how many were copied. A
// result equal to `most` may mean that more were recorded.
__attribute__((visibility("default"))) int standinPastLengths(int32_t* out, int most) {
    const auto& lengths = state().pastLengths;
    const int count = std::min(int(lengths.size()), most);
    std::memcpy(out, lengths.data(), std::size_t(count) * 4);
    return count;
}
__attribute__((visibility("default"))) int standinMaskSums(int32_t* out, int most) {
    const auto& sums = state().maskSums;
    const int count = std::min(int(sums.size()), most);
    std::memcpy(out, sums.data(), std::size_t(count) * 4);
    return count;
}
// Clears the two recorded lists only; the live counts, localRuns and the scripted failure keep
// their values.
__attribute__((visibility("default"))) void standinClearRecords() {
    state().pastLengths.clear();
    state().maskSums.clear();
}
}
