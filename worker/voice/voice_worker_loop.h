#pragma once
// The voice worker's request loop: requests and replies are JSON arrays, one
// a line; the first line out is "ready". It holds one model family at a time
// (the offline speech library's synthesizer, or the Cantonese pipeline) and
// tests a cancel marker file before, during and after each rendering.
#include <nlohmann/json.hpp>

#include <QString>

#include <iosfwd>
#include <memory>

namespace verdane {

class CantoneseOnnx;
class CantoneseText;
class OfflineSpeechLibrary;
class OfflineSynthesizer;

class VoiceWorkerLoop {
public:
    VoiceWorkerLoop();
    ~VoiceWorkerLoop();

    // The reply to one request: [id, true, result] or [id, false, failure text].
    nlohmann::json handle(const nlohmann::json& request);
    bool closed() const { return closed_; }

private:
    nlohmann::json handleVoice(const nlohmann::json& request);
    nlohmann::json handleCantonese(const nlohmann::json& request, const QString& modelFolder, const QString& runtime);
    nlohmann::json handleSynthesizer(const nlohmann::json& request, const QString& modelFolder, const QString& packId,
                                     int speaker, const QString& runtime);
    void releaseCantonese();
    void end();

    std::shared_ptr<OfflineSpeechLibrary> library_;
    QString libraryFolder_;
    std::unique_ptr<OfflineSynthesizer> synthesizer_;
    QString synthesizerKey_;
    std::unique_ptr<CantoneseText> cantoneseText_;
    std::unique_ptr<CantoneseOnnx> cantoneseModel_;
    bool closed_ = false;
};

// Reads requests from `in` until "close" or its end, answering each on `out`.
int runVoiceWorker(std::istream& in, std::ostream& out);

}  // namespace verdane
