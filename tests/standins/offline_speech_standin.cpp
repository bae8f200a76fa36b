// A stand-in for the offline speech-synthesis library of a runtime bundle,
// with the same C entry points. The model file holds a JSON script: the
// number of samples and the rate to produce ("samples", "rate"). A text
// holding "[wait]" renders until the progress callback says stop, one holding
// "[crash]" ends the process as a killed worker would. Every
// synthesizer made, rendering and destruction is written, one a line, to
// "standin.log" beside the model.
#include "worker/voice/offline_speech_api.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

struct OfflineSpeechSynthesizer {
    std::string log;
    int samples = 0;
    int rate = 0;
};

namespace {

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

std::string baseName(const char* path) {
    const std::string text = path ? path : "";
    return text.substr(text.find_last_of('/') + 1);
}

void writeLine(const std::string& log, const std::string& line) {
    std::ofstream(log, std::ios::app) << line << '\n';
}

void putLittle(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(char((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const OfflineSpeechSynthesizer* SherpaOnnxCreateOfflineTts(
    const OfflineSpeechConfig* config) {
    const bool vits = config->model.vits.model && *config->model.vits.model;
    const std::string model = vits ? config->model.vits.model : config->model.kokoro.model;
    std::ifstream file(model);
    if (!file) {
        return nullptr;
    }
    std::stringstream text;
    text << file.rdbuf();
    const auto script = nlohmann::json::parse(text.str(), nullptr, false);
    if (script.is_discarded()) {
        return nullptr;
    }
    auto* synthesizer = new OfflineSpeechSynthesizer;
    synthesizer->log = folderOf(model) + "/standin.log";
    synthesizer->samples = script.value("samples", 2400);
    synthesizer->rate = script.value("rate", 24000);
    writeLine(synthesizer->log, std::string("create ") + (vits ? "vits " : "kokoro ") +
                                    baseName(vits ? config->model.vits.lexicon : config->model.kokoro.lexicon) +
                                    " threads=" + std::to_string(config->model.numThreads) + " provider=" +
                                    config->model.provider + " fsts=" + std::to_string(config->ruleFsts != nullptr));
    return synthesizer;
}

__attribute__((visibility("default"))) void SherpaOnnxDestroyOfflineTts(const OfflineSpeechSynthesizer* synthesizer) {
    writeLine(synthesizer->log, "destroy");
    delete synthesizer;
}

__attribute__((visibility("default"))) const OfflineSpeechAudio* SherpaOnnxOfflineTtsGenerateWithProgressCallbackWithArg(
    const OfflineSpeechSynthesizer* synthesizer, const char* text, int32_t speaker, float speed,
    OfflineSpeechProgress progress, void* argument) {
    std::ostringstream line;
    line << "generate " << speaker << ' ' << speed << ' ' << text;
    writeLine(synthesizer->log, line.str());
    auto* audio = new OfflineSpeechAudio{};
    auto* samples = new float[std::size_t(std::max(synthesizer->samples, 1))]();
    audio->samples = samples;
    audio->count = synthesizer->samples;
    audio->sampleRate = synthesizer->rate;
    if (std::strstr(text, "[crash]")) {
        std::_Exit(137);
    }
    if (std::strstr(text, "[wait]")) {
        // Renders until told to stop, as a long text would; bounded so that nothing hangs.
        for (int round = 0; round < 2000 && progress(samples, 1, 0.5F, argument) != 0; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        progress(samples, audio->count, 1.0F, argument);
    }
    return audio;
}

__attribute__((visibility("default"))) void SherpaOnnxDestroyOfflineTtsGeneratedAudio(const OfflineSpeechAudio* audio) {
    delete[] audio->samples;
    delete audio;
}

__attribute__((visibility("default"))) int32_t SherpaOnnxWriteWave(const float* samples, int32_t count,
                                                                    int32_t rate, const char* path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return 0;
    }
    out.write("RIFF", 4);
    putLittle(out, uint32_t(36 + 2 * count), 4);
    out.write("WAVEfmt ", 8);
    putLittle(out, 16, 4);
    putLittle(out, 1, 2);
    putLittle(out, 1, 2);
    putLittle(out, uint32_t(rate), 4);
    putLittle(out, uint32_t(rate * 2), 4);
    putLittle(out, 2, 2);
    putLittle(out, 16, 2);
    out.write("data", 4);
    putLittle(out, uint32_t(2 * count), 4);
    for (int32_t i = 0; i < count; ++i) {
        putLittle(out, uint32_t(uint16_t(int16_t(samples[i] * 32767.0F))), 2);
    }
    return out ? 1 : 0;
}
}
