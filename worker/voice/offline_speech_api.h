#pragma once
// The C entry points of the offline speech-synthesis library that the
// downloaded runtime bundle brings, as its published C interface lays them
// out: configuration records passed by pointer, an opaque synthesizer, and
// generated audio that the library owns until it is destroyed.
#include <cstdint>

extern "C" {

struct OfflineSpeechVitsConfig {
    const char* model;
    const char* lexicon;
    const char* tokens;
    const char* dataDir;
    float noiseScale;
    float noiseScaleW;
    float lengthScale;
    const char* dictDir;
};

struct OfflineSpeechMatchaConfig {
    const char* acousticModel;
    const char* vocoder;
    const char* lexicon;
    const char* tokens;
    const char* dataDir;
    float noiseScale;
    float lengthScale;
    const char* dictDir;
};

struct OfflineSpeechKokoroConfig {
    const char* model;
    const char* voices;
    const char* tokens;
    const char* dataDir;
    float lengthScale;
    const char* dictDir;
    const char* lexicon;
    const char* lang;
};

struct OfflineSpeechModelConfig {
    OfflineSpeechVitsConfig vits;
    int32_t numThreads;
    int32_t debug;
    const char* provider;
    OfflineSpeechMatchaConfig matcha;
    OfflineSpeechKokoroConfig kokoro;
};

struct OfflineSpeechConfig {
    OfflineSpeechModelConfig model;
    const char* ruleFsts;
    int32_t maxNumSentences;
    const char* ruleFars;
    float silenceScale;
};

struct OfflineSpeechAudio {
    const float* samples;
    int32_t count;
    int32_t sampleRate;
};

struct OfflineSpeechSynthesizer;

// Answers 1 to go on, 0 to stop the generation.
using OfflineSpeechProgress = int32_t (*)(const float* samples, int32_t count, float progress, void* argument);

using OfflineSpeechCreate = const OfflineSpeechSynthesizer* (*)(const OfflineSpeechConfig*);
using OfflineSpeechDestroy = void (*)(const OfflineSpeechSynthesizer*);
using OfflineSpeechGenerate = const OfflineSpeechAudio* (*)(const OfflineSpeechSynthesizer*, const char* text,
                                                           int32_t speaker, float speed, OfflineSpeechProgress,
                                                           void* argument);
using OfflineSpeechDestroyAudio = void (*)(const OfflineSpeechAudio*);
using OfflineSpeechWriteWave = int32_t (*)(const float* samples, int32_t count, int32_t sampleRate,
                                           const char* path);
}

namespace verdane::offline_speech_symbols {
inline constexpr const char* create = "SherpaOnnxCreateOfflineTts";
inline constexpr const char* destroy = "SherpaOnnxDestroyOfflineTts";
inline constexpr const char* generate = "SherpaOnnxOfflineTtsGenerateWithProgressCallbackWithArg";
inline constexpr const char* destroyAudio = "SherpaOnnxDestroyOfflineTtsGeneratedAudio";
inline constexpr const char* writeWave = "SherpaOnnxWriteWave";
}  // namespace verdane::offline_speech_symbols
