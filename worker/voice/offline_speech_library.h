#pragma once
// The offline speech-synthesis library of a runtime bundle, loaded once per
// process, and its synthesizers for the Mandarin and English packs.
#include "worker/voice/offline_speech_api.h"

#include <QString>

#include <functional>
#include <memory>

namespace verdane {

class OfflineSpeechLibrary {
public:
    // Loads the bundle's ONNX Runtime first (when `folder` is given), then the library.
    static std::shared_ptr<OfflineSpeechLibrary> load(const QString& folder);

    OfflineSpeechCreate create = nullptr;
    OfflineSpeechDestroy destroy = nullptr;
    OfflineSpeechGenerate generate = nullptr;
    OfflineSpeechDestroyAudio destroyAudio = nullptr;
    OfflineSpeechWriteWave writeWave = nullptr;
};

// A synthesizer of a model folder with one lexicon.
class OfflineSynthesizer {
public:
    OfflineSynthesizer(std::shared_ptr<OfflineSpeechLibrary> library, const QString& modelFolder,
                       const QString& packId, const QString& lexicon);
    ~OfflineSynthesizer();
    OfflineSynthesizer(const OfflineSynthesizer&) = delete;
    OfflineSynthesizer& operator=(const OfflineSynthesizer&) = delete;

    // Writes the speech of `text` to `wavePath` and answers its length in
    // milliseconds; 0 when `cancelled` answered true; fails with "Empty audio".
    int render(const QString& text, int speaker, double speed, const QString& wavePath,
               const std::function<bool()>& cancelled);

private:
    std::shared_ptr<OfflineSpeechLibrary> library_;
    const OfflineSpeechSynthesizer* handle_ = nullptr;
};

}  // namespace verdane
