#pragma once
// The Cantonese voice's acoustic model and vocoder over four ONNX graphs:
// a prefill of the prompt, one decode step per audio frame, the sampling of
// each frame's codes, and the codec that turns all frames into samples.
#include "worker/voice/cantonese_runtime.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace verdane {

// Owns one tensor: whoever makes it or receives it as a run output releases it once.
class CantoneseTensor {
public:
    // 4-byte elements: fails with the ArgumentError "Tensor shape" when the
    // shape does not fit the data; the tensor is released if the copy fails.
    static CantoneseTensor data(std::span<const std::byte> bytes, const std::vector<int64_t>& shape, int32_t type);
    static CantoneseTensor ints(const std::vector<int32_t>& values, const std::vector<int64_t>& shape);
    static CantoneseTensor floats(const std::vector<float>& values, const std::vector<int64_t>& shape);
    // A run output, owned from now on.
    static CantoneseTensor adopt(OrtValueHandle* value) { return CantoneseTensor(value); }

    CantoneseTensor() = default;
    CantoneseTensor(CantoneseTensor&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    CantoneseTensor& operator=(CantoneseTensor&& other) noexcept;
    ~CantoneseTensor() { reset(); }

    // Views into the tensor's own memory, valid until it is released.
    std::span<const float> floatView() const;
    std::span<const int32_t> intView() const;
    std::size_t length() const;
    OrtValueHandle* handle() const { return value_; }
    // Hands the value over to a run, which releases it.
    OrtValueHandle* take() { return std::exchange(value_, nullptr); }
    void reset();

private:
    explicit CantoneseTensor(OrtValueHandle* value) : value_(value) {}
    OrtValueHandle* value_ = nullptr;
};

using CantoneseTensors = std::map<std::string, CantoneseTensor>;

class CantoneseOnnxSession {
public:
    CantoneseOnnxSession(const QString& modelPath, std::vector<std::string> outputNames);
    CantoneseOnnxSession(CantoneseOnnxSession&& other) noexcept
        : outputNames_(std::move(other.outputNames_)), handle_(std::exchange(other.handle_, nullptr)) {}
    CantoneseOnnxSession& operator=(CantoneseOnnxSession&&) = delete;
    ~CantoneseOnnxSession() { release(); }

    // The outputs by name, in the order of the output names. Inputs are not
    // released here; on failure the outputs filled in are.
    CantoneseTensors run(const std::vector<std::pair<std::string, OrtValueHandle*>>& inputs);
    void release();

private:
    std::vector<std::string> outputNames_;
    OrtSessionHandle* handle_ = nullptr;
};

class CantoneseOnnx {
public:
    static constexpr int maxFrames = 250;

    // Reads the manifest and metadata of `folder` and opens the four graphs.
    explicit CantoneseOnnx(const QString& folder);
    ~CantoneseOnnx() { dispose(); }

    // Mono samples at 48 kHz; empty when `stopped` answered true.
    std::vector<float> generate(const std::vector<int32_t>& ids, const std::function<bool()>& stopped);
    // Releases every session.
    void dispose();

private:
    using Inputs = std::vector<std::pair<std::string, CantoneseTensor>>;
    CantoneseTensors runGraph(CantoneseOnnxSession& session, Inputs inputs);
    std::vector<std::vector<int32_t>> promptRows(const std::vector<int32_t>& ids) const;
    float uniform();

    nlohmann::json manifest_;
    nlohmann::json config_;
    int vq_ = 0;
    int codebook_ = 0;
    int hiddenSize_ = 0;
    std::vector<CantoneseOnnxSession> sessions_;
    std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace verdane
