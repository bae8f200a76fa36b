/*
 * Generates speech samples from token ids by running four ONNX graphs in turn. The prompt rows go
 * through the prefill graph once; then each round samples one frame of codes from the latest
 * hidden state and feeds that frame to the decode graph, which returns the next state. When the
 * sampler ends the speech, the codec graph turns all frames into audio, which is mixed down to
 * mono. Tensors and sessions own their native handles and release them through the shared
 * CantoneseRuntime, so that runtime has to outlive them.
 */
#include "worker/voice/cantonese_onnx.h"

#include "core/error/platform_errors.h"

#include <QFile>

#include <cstring>
#include <stdexcept>

namespace verdane {
namespace {

constexpr const char* ttsFolder = "MOSS-TTS-Nano-cantophon-ONNX/";
constexpr const char* codecGraph = "MOSS-Audio-Tokenizer-Nano-ONNX/moss_audio_tokenizer_decode_full.onnx";

// A file that cannot be opened gives a FormatException with its path; malformed JSON leaves as
// nlohmann's own parse error.
nlohmann::json readJsonFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FormatException(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
    }
    const QByteArray bytes = file.readAll();
    return nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// An empty shape gives 1, the element count of a scalar, and a zero dimension gives 0, which fits
// empty data.
std::size_t shapeProduct(const std::vector<int64_t>& shape) {
    std::size_t product = 1;
    for (const int64_t dimension : shape) {
        product *= std::size_t(dimension);
    }
    return product;
}

}  // namespace

CantoneseTensor& CantoneseTensor::operator=(CantoneseTensor&& other) noexcept {
    // Without this check, a self-assignment would release the tensor's own value and leave it
    // empty.
    if (this != &other) {
        reset();
        value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
}

void CantoneseTensor::reset() {
    if (value_) {
        // The member is cleared before the release call, so a later reset or the destructor finds
        // null and does not release the value twice.
        CantoneseRuntime::shared().releaseValue(std::exchange(value_, nullptr));
    }
}

CantoneseTensor CantoneseTensor::data(std::span<const std::byte> bytes, const std::vector<int64_t>& shape,
                                      int32_t type) {
    // Both element types used here take 4 bytes: shape {1, 3} needs exactly 12 bytes.
    if (shapeProduct(shape) * 4 != bytes.size()) {
        throw ArgumentError(QStringLiteral("Tensor shape"));
    }
    CantoneseRuntime& runtime = CantoneseRuntime::shared();
    // The new value gets its owner before its memory is requested, so an exception from tensorData
    // still releases it.
    CantoneseTensor tensor(runtime.createTensor(shape, type));
    if (!bytes.empty()) {
        std::memcpy(runtime.tensorData(tensor.value_), bytes.data(), bytes.size());
    }
    return tensor;
}

CantoneseTensor CantoneseTensor::ints(const std::vector<int32_t>& values, const std::vector<int64_t>& shape) {
    return data(std::as_bytes(std::span(values)), shape, onnx_api::int32Type);
}

CantoneseTensor CantoneseTensor::floats(const std::vector<float>& values, const std::vector<int64_t>& shape) {
    return data(std::as_bytes(std::span(values)), shape, onnx_api::floatType);
}

std::size_t CantoneseTensor::length() const { return CantoneseRuntime::shared().tensorLength(value_); }

std::span<const float> CantoneseTensor::floatView() const {
    return {static_cast<const float*>(CantoneseRuntime::shared().tensorData(value_)), length()};
}

std::span<const int32_t> CantoneseTensor::intView() const {
    return {static_cast<const int32_t*>(CantoneseRuntime::shared().tensorData(value_)), length()};
}

CantoneseOnnxSession::CantoneseOnnxSession(const QString& modelPath, std::vector<std::string> outputNames)
    : outputNames_(std::move(outputNames)), handle_(CantoneseRuntime::shared().createSession(modelPath)) {}

// May be called repeatedly: dispose releases a session explicitly, and its destructor then finds a
// null handle.
void CantoneseOnnxSession::release() {
    if (handle_) {
        CantoneseRuntime::shared().releaseSession(std::exchange(handle_, nullptr));
    }
}

CantoneseTensors CantoneseOnnxSession::run(const std::vector<std::pair<std::string, OrtValueHandle*>>& inputs) {
    CantoneseRuntime& runtime = CantoneseRuntime::shared();
    // The C call takes plain name pointers. They point into inputs and outputNames_, which both
    // stay unchanged until the run returns.
    std::vector<const char*> inputNames;
    std::vector<OrtValueHandle*> values;
    for (const auto& [name, value] : inputs) {
        inputNames.push_back(name.c_str());
        values.push_back(value);
    }
    std::vector<const char*> outputNames;
    for (const std::string& name : outputNames_) {
        outputNames.push_back(name.c_str());
    }
    std::vector<OrtValueHandle*> outputs;
    try {
        runtime.run(handle_, inputNames, values, outputNames, outputs);
    } catch (...) {
        // A failed run may have filled some outputs already. Nothing owns them yet, so they are
        // released here; the slots left null are skipped.
        for (OrtValueHandle* output : outputs) {
            if (output) {
                runtime.releaseValue(output);
            }
        }
        throw;
    }
    // Outputs arrive by position, so the handle at index i belongs to outputNames_[i]. From here
    // on the map's tensors own them.
    CantoneseTensors named;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        named[outputNames_[i]] = CantoneseTensor::adopt(outputs[i]);
    }
    return named;
}

// Missing files or JSON keys throw before any session opens. The metadata supplies the file names
// of three graphs and the output names of prefill and decode, and generate relies on those outputs
// including "global_hidden".
CantoneseOnnx::CantoneseOnnx(const QString& folder) {
    manifest_ = readJsonFile(folder + QStringLiteral("/browser_poc_manifest.json"));
    config_ = manifest_.at("tts_config");
    vq_ = config_.at("n_vq").get<int>();
    const nlohmann::json meta = readJsonFile(folder + QLatin1Char('/') + QLatin1String(ttsFolder) +
                                             QStringLiteral("tts_browser_onnx_meta.json"));
    hiddenSize_ = meta.at("model_config").at("hidden_size").get<int>();
    codebook_ = meta.at("model_config").at("audio_codebook_sizes").at(0).get<int>();
    const auto graph = [&](const char* key) {
        return folder + QLatin1Char('/') + QLatin1String(ttsFolder) +
               QString::fromStdString(meta.at("files").at(key).get<std::string>());
    };
    const auto prefillOutputs = meta.at("onnx").at("prefill_output_names").get<std::vector<std::string>>();
    const auto decodeOutputs = meta.at("onnx").at("decode_output_names").get<std::vector<std::string>>();
    // The order of opening matters because generate picks sessions by index: 0 prefill, 1 decode
    // step, 2 frame sampling, 3 codec. Reserving first keeps the opened sessions from being moved
    // as the list grows.
    sessions_.reserve(4);
    try {
        sessions_.emplace_back(graph("prefill"), prefillOutputs);
        sessions_.emplace_back(graph("decode_step"), decodeOutputs);
        sessions_.emplace_back(graph("local_fixed_sampled_frame"),
                               std::vector<std::string>{"should_continue", "frame_token_ids"});
        sessions_.emplace_back(folder + QLatin1Char('/') + QLatin1String(codecGraph),
                               std::vector<std::string>{"audio", "audio_lengths"});
    } catch (...) {
        dispose();
        throw;
    }
}

void CantoneseOnnx::dispose() {
    for (CantoneseOnnxSession& session : sessions_) {
        session.release();
    }
    // The empty list is also the mark of a disposed model, which generate checks before it runs
    // anything.
    sessions_.clear();
}

CantoneseTensors CantoneseOnnx::runGraph(CantoneseOnnxSession& session, Inputs inputs) {
    // The run wrapper: every input is released after the run, whether it succeeded or not.
    std::vector<std::pair<std::string, OrtValueHandle*>> handles;
    // The handles are only borrowed. The tensors stay in inputs, a by-value parameter, and so live
    // until the run is over.
    for (auto& [name, tensor] : inputs) {
        handles.emplace_back(name, tensor.handle());
    }
    return session.run(handles);
}

// Lays the prompt out as rows of vq_ + 1 numbers: a token id, then one code per codebook. With vq_
// = 2, text id 7 becomes {7, pad, pad} and the voice frame {3, 9} becomes {userSlot, 3, 9}. The
// reference voice sits between start and end tokens, the text to speak follows, and the closing
// start token opens the audio that generate continues.
std::vector<std::vector<int32_t>> CantoneseOnnx::promptRows(const std::vector<int32_t>& ids) const {
    const auto pad = config_.at("audio_pad_token_id").get<int32_t>();
    const auto start = config_.at("audio_start_token_id").get<int32_t>();
    const auto end = config_.at("audio_end_token_id").get<int32_t>();
    const auto userSlot = config_.at("audio_user_slot_token_id").get<int32_t>();
    const nlohmann::json& templates = manifest_.at("prompt_templates");
    std::vector<std::vector<int32_t>> rows;
    const auto textRow = [&](int32_t id) {
        std::vector<int32_t> row(std::size_t(vq_) + 1, pad);
        row[0] = id;
        rows.push_back(std::move(row));
    };
    for (const auto id : templates.at("user_prompt_prefix_token_ids").get<std::vector<int32_t>>()) {
        textRow(id);
    }
    textRow(start);
    for (const auto& frame : manifest_.at("default_voice").at("prompt_audio_codes")) {
        const auto codes = frame.get<std::vector<int32_t>>();
        // A frame of another width would shift every later number once generate flattens the rows
        // into one tensor.
        if (codes.size() != std::size_t(vq_)) {
            throw ArgumentError(QStringLiteral("Tensor shape"));
        }
        std::vector<int32_t> row{userSlot};
        row.insert(row.end(), codes.begin(), codes.end());
        rows.push_back(std::move(row));
    }
    textRow(end);
    for (const auto id : templates.at("user_prompt_after_reference_token_ids").get<std::vector<int32_t>>()) {
        textRow(id);
    }
    for (const auto id : ids) {
        textRow(id);
    }
    for (const auto id : templates.at("assistant_prompt_prefix_token_ids").get<std::vector<int32_t>>()) {
        textRow(id);
    }
    textRow(start);
    return rows;
}

float CantoneseOnnx::uniform() {
    const double value = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
    // A double just below 1, such as 0.99999999, rounds to 1.0 as a float. The cap is the largest
    // float below 1, which keeps the result inside [0, 1).
    return std::min(float(value), 0.99999994F);
}

// stopped is asked before each frame and once more after the loop, so a running graph is never
// interrupted. It has to keep answering true once it has, or the frames made so far would go on to
// the codec.
std::vector<float> CantoneseOnnx::generate(const std::vector<int32_t>& ids, const std::function<bool()>& stopped) {
    if (sessions_.size() != 4) {
        throw StateError(QStringLiteral("Cantonese model disposed"));
    }
    const auto V = std::size_t(vq_);
    const auto C = std::size_t(codebook_);
    const auto H = std::size_t(hiddenSize_);
    const auto assistantSlot = config_.at("audio_assistant_slot_token_id").get<int32_t>();

    const std::vector<std::vector<int32_t>> rows = promptRows(ids);
    const auto R = int64_t(rows.size());
    std::vector<int32_t> flat;
    for (const auto& row : rows) {
        flat.insert(flat.end(), row.begin(), row.end());
    }
    Inputs prefill;
    prefill.emplace_back("input_ids", CantoneseTensor::ints(flat, {1, R, int64_t(V) + 1}));
    prefill.emplace_back("attention_mask", CantoneseTensor::ints(std::vector<int32_t>(std::size_t(R), 1), {1, R}));
    // The state's tensors are owned here: released on every way out.
    CantoneseTensors state = runGraph(sessions_[0], std::move(prefill));

    std::vector<std::vector<int32_t>> frames;
    // One flag per codebook and code, set once that code has been used. With C = 1024, code 5 of
    // codebook 2 is at 2 * 1024 + 5 = 2053.
    std::vector<int32_t> seen(V * C, 0);
    while (frames.size() < std::size_t(maxFrames)) {
        if (stopped()) {
            break;
        }
        const std::span<const float> hidden = state.at("global_hidden").floatView();
        if (hidden.size() < H) {
            throw ArgumentError(QStringLiteral("Tensor shape"));
        }
        Inputs local;
        // Takes the last H values: when the output covers several positions, that is the hidden
        // state of the newest one. The copy is needed because the view ends with state.
        local.emplace_back("global_hidden", CantoneseTensor::floats(std::vector<float>(hidden.end() - std::ptrdiff_t(H), hidden.end()),
                                                                    {1, int64_t(H)}));
        local.emplace_back("repetition_seen_mask", CantoneseTensor::ints(seen, {1, int64_t(V), int64_t(C)}));
        local.emplace_back("assistant_random_u", CantoneseTensor::floats({uniform()}, {1}));
        std::vector<float> audioRandom(V);
        for (float& value : audioRandom) {
            value = uniform();
        }
        local.emplace_back("audio_random_u", CantoneseTensor::floats(audioRandom, {1, int64_t(V)}));
        int32_t shouldContinue = 0;
        std::vector<int32_t> frame;
        {
            // The views point into sampled, which is released at the end of this block, so the
            // flag and codes are copied out first.
            const CantoneseTensors sampled = runGraph(sessions_[2], std::move(local));
            const auto go = sampled.at("should_continue").intView();
            shouldContinue = go.empty() ? 0 : go[0];
            const auto codes = sampled.at("frame_token_ids").intView();
            frame.assign(codes.begin(), codes.end());
        }
        // Checked before the frame is validated or stored, so the codes that come with an end
        // signal are dropped.
        if (shouldContinue == 0) {
            break;
        }
        if (frame.size() != V) {
            throw ArgumentError(QStringLiteral("Tensor shape"));
        }
        for (std::size_t k = 0; k < V; ++k) {
            // The range check has to come before the write, since the code is used as an index
            // into seen.
            if (frame[k] < 0 || std::size_t(frame[k]) >= C) {
                throw std::out_of_range("Cantonese frame code out of range");
            }
            seen[k * C + std::size_t(frame[k])] = 1;
        }
        frames.push_back(frame);
        Inputs decode;
        std::vector<int32_t> step{assistantSlot};
        step.insert(step.end(), frame.begin(), frame.end());
        decode.emplace_back("input_ids", CantoneseTensor::ints(step, {1, 1, int64_t(V) + 1}));
        // Counts the positions already in the cache, without the row being fed now. The new frame
        // is already in frames, hence the - 1: with 40 prompt rows the first step passes 40 and
        // the second 41.
        decode.emplace_back("past_valid_lengths",
                            CantoneseTensor::ints({int32_t(R + int64_t(frames.size()) - 1)}, {1}));
        for (auto& [name, tensor] : state) {
            // The cache outputs of one step are the inputs of the next under another prefix:
            // "present_x" becomes "past_x". They are moved, so runGraph releases the old cache
            // after the run.
            if (name.rfind("present_", 0) == 0) {
                decode.emplace_back("past_" + name.substr(8), std::move(tensor));
            }
        }
        // Frees the remaining outputs, including the old hidden state, before the next run
        // allocates its own.
        state.clear();
        state = runGraph(sessions_[1], std::move(decode));
    }
    // Comes before the check for missing frames, so that a stop before the first frame gives an
    // empty result and not an error.
    if (stopped()) {
        return {};
    }
    // Reaching maxFrames means the sampler never signalled an end. With a limit of 250, the
    // longest accepted result has 249 frames.
    if (frames.empty() || frames.size() == std::size_t(maxFrames)) {
        throw StateError(QStringLiteral("Cantonese generation incomplete"));
    }
    // The cache is no longer needed, so its memory is freed before the codec runs.
    state.clear();
    std::vector<int32_t> codes;
    for (const auto& frame : frames) {
        codes.insert(codes.end(), frame.begin(), frame.end());
    }
    const auto F = int64_t(frames.size());
    Inputs codec;
    codec.emplace_back("audio_codes", CantoneseTensor::ints(codes, {1, F, int64_t(V)}));
    codec.emplace_back("audio_code_lengths", CantoneseTensor::ints({int32_t(F)}, {1}));
    const CantoneseTensors decoded = runGraph(sessions_[3], std::move(codec));
    const auto lengths = decoded.at("audio_lengths").intView();
    const std::span<const float> audio = decoded.at("audio").floatView();
    const int64_t n = lengths.empty() ? 0 : lengths[0];
    const auto T = int64_t(audio.size());
    // n is the sample count per channel and T the size of both channels together, so T must hold
    // at least 2 * n values.
    if (n <= 0 || T < 2 * n) {
        throw StateError(QStringLiteral("Cantonese audio shape"));
    }
    std::vector<float> samples(static_cast<std::size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        // The channels lie one after the other, each T / 2 long with possible padding behind its n
        // samples. With T = 10 and n = 4, sample 0 is the mean of audio[0] and audio[5], and
        // sample 3 that of audio[3] and audio[8].
        samples[std::size_t(i)] = float((double(audio[std::size_t(i)]) + double(audio[std::size_t(T / 2 + i)])) / 2.0);
    }
    return samples;
}

}  // namespace verdane
