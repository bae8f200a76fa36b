/*
 * Answers speech requests line by line, loading models on demand and keeping them for later
 * requests. Each parsed line goes through handle, which deals with "close" itself and passes the
 * rest to handleVoice; the pack id there picks the Cantonese path or the synthesizer path. Each
 * path drops the other's model before loading its own. Failures below handle travel as exceptions
 * and become failure replies there, so a bad request does not end the loop.
 */
#include "worker/voice/voice_worker_loop.h"

#include "core/error/platform_errors.h"
#include "features/read_aloud/domain/voice_pack_definition.h"
#include "features/read_aloud/domain/voice_runtime_files.h"
#include "worker/voice/cantonese_onnx.h"
#include "worker/voice/cantonese_runtime.h"
#include "worker/voice/cantonese_text.h"
#include "worker/voice/offline_speech_library.h"
#include "worker/voice/speech_wave.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <iostream>

namespace verdane {
namespace {

// A value that is not a string reads as empty, but an index past the end throws, which handle
// turns into a failure reply.
QString textAt(const nlohmann::json& request, std::size_t index) {
    const nlohmann::json& value = request.at(index);
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Rethrows the stored exception so that the catch clauses can sort it by type; the last one covers
// thrown values that are not std::exception.
std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TextFormError& error) {
        return error.toString().toStdString();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown failure";
    }
}

}  // namespace

VoiceWorkerLoop::VoiceWorkerLoop() = default;

VoiceWorkerLoop::~VoiceWorkerLoop() { end(); }

// Unlike "close", this also releases the Cantonese runtime, and only after the model that uses it
// has been disposed of.
void VoiceWorkerLoop::end() {
    synthesizer_.reset();
    synthesizerKey_.clear();
    releaseCantonese();
    CantoneseRuntime::release();
}

void VoiceWorkerLoop::releaseCantonese() {
    if (cantoneseModel_) {
        cantoneseModel_->dispose();
    }
    cantoneseModel_.reset();
    cantoneseText_.reset();
}

nlohmann::json VoiceWorkerLoop::handle(const nlohmann::json& request) {
    // Read outside the try so that a failure reply can still carry the id; it stays null for an
    // empty array or anything that is not an array.
    nlohmann::json id = request.is_array() && !request.empty() ? request.at(0) : nlohmann::json();
    try {
        if (!request.is_array() || request.size() < 2) {
            throw FormatException(QStringLiteral("A request is a list of its id, its command and its arguments"));
        }
        if (request.at(1) == "close") {
            synthesizer_.reset();
            synthesizerKey_.clear();
            releaseCantonese();
            closed_ = true;
            return nlohmann::json::array({id, true, nullptr});
        }
        return handleVoice(request);
    } catch (...) {
        return nlohmann::json::array({id, false, failureText(std::current_exception())});
    }
}

// Arguments by index: 2 model folder, 3 pack id, 4 speaker, 5 text, 6 output path, 7 cancel
// marker, 8 speed. The runtime folder is taken from the last place, so a "prepare" request can be
// shorter than a "generate" one.
nlohmann::json VoiceWorkerLoop::handleVoice(const nlohmann::json& request) {
    const std::string command = request.at(1).get<std::string>();
    if (command != "prepare" && command != "generate") {
        throw FormatException(QStringLiteral("Unknown command ") + QString::fromStdString(command));
    }
    const QString runtime = textAt(request, request.size() - 1);
    const QString modelFolder = textAt(request, 2);
    const QString packId = textAt(request, 3);
    const int speaker = request.at(4).is_number_integer() ? request.at(4).get<int>() : 0;
    if (packId == voice_pack_ids::canto) {
        return handleCantonese(request, modelFolder, runtime);
    }
    if (!library_) {
        // The first runtime folder serves the worker's whole life.
        libraryFolder_ = runtime;
        // If loading throws, library_ stays null and the next request for this path loads again.
        library_ = OfflineSpeechLibrary::load(libraryFolder_);
    }
    return handleSynthesizer(request, modelFolder, packId, speaker, runtime);
}

nlohmann::json VoiceWorkerLoop::handleCantonese(const nlohmann::json& request, const QString& modelFolder,
                                                const QString& runtime) {
    const nlohmann::json& id = request.at(0);
    synthesizer_.reset();
    synthesizerKey_.clear();
    if (!cantoneseModel_) {
        CantoneseRuntime::runtimeLibraryPath =
            runtime.isEmpty() ? std::nullopt
                              : std::optional<QString>(runtime + QLatin1Char('/') +
                                                       QString::fromLatin1(voice_runtime_files::cantoneseOnnxRuntime));
        // A model that failed to load is not kept: the next request tries again.
        auto text = std::make_unique<CantoneseText>(modelFolder);
        // Both members are set only once both objects exist, so a non-null cantoneseModel_ means
        // cantoneseText_ is there too.
        cantoneseModel_ = std::make_unique<CantoneseOnnx>(modelFolder);
        cantoneseText_ = std::move(text);
    }
    if (request.at(1) == "prepare") {
        return nlohmann::json::array({id, true, nullptr});
    }
    const QString marker = textAt(request, 7);
    const auto cancelled = [&marker] { return QFileInfo::exists(marker); };
    if (cancelled()) {
        // A cancelled request counts as a success with a duration of 0, and no file is written on
        // this path.
        return nlohmann::json::array({id, true, 0});
    }
    const std::vector<int> tokens = cantoneseText_->encode(textAt(request, 5));
    const std::vector<float> samples = cantoneseModel_->generate(std::vector<int32_t>(tokens.begin(), tokens.end()), cancelled);
    if (cancelled()) {
        return nlohmann::json::array({id, true, 0});
    }
    const QByteArray wave = encodeSpeechWave(samples);
    QSaveFile file(textAt(request, 6));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an earlier file at that path untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(wave) != wave.size() || !file.commit()) {
        throw FormatException(QStringLiteral("Cannot write ") + file.fileName() + QStringLiteral(": ") + file.errorString());
    }
    // The duration in whole milliseconds, rounded down: 72000 samples give 1500.
    return nlohmann::json::array({id, true, qint64(samples.size()) * 1000 / speechWaveRate});
}

nlohmann::json VoiceWorkerLoop::handleSynthesizer(const nlohmann::json& request, const QString& modelFolder,
                                                  const QString& packId, int speaker, const QString&) {
    const nlohmann::json& id = request.at(0);
    releaseCantonese();
    const QString lexicon = packId == voice_pack_ids::melo ? QStringLiteral("lexicon.txt")
                            : speaker == 2                 ? QStringLiteral("lexicon-gb-en.txt")
                                                           : QStringLiteral("lexicon-us-en.txt");
    // The lexicon is part of the key because it is fixed when the synthesizer is built. Outside
    // the melo pack, going from speaker 1 to speaker 2 in the same folder changes the key and
    // forces a rebuild; going from 1 to 3 does not.
    const QString key = modelFolder + QLatin1Char('/') + lexicon;
    if (!synthesizer_ || synthesizerKey_ != key) {
        // The old synthesizer goes first, so two are not held at once, and a constructor that
        // throws leaves no stale key behind.
        synthesizer_.reset();
        synthesizerKey_.clear();
        synthesizer_ = std::make_unique<OfflineSynthesizer>(library_, modelFolder, packId, lexicon);
        synthesizerKey_ = key;
    }
    if (request.at(1) == "prepare") {
        return nlohmann::json::array({id, true, nullptr});
    }
    const QString marker = textAt(request, 7);
    const auto cancelled = [&marker] { return QFileInfo::exists(marker); };
    if (cancelled()) {
        return nlohmann::json::array({id, true, 0});
    }
    const double speed = request.at(8).get<double>();
    const int duration = synthesizer_->render(textAt(request, 5), speaker, speed, textAt(request, 6), cancelled);
    return nlohmann::json::array({id, true, duration});
}

int runVoiceWorker(std::istream& in, std::ostream& out) {
    VoiceWorkerLoop loop;
    out << "\"ready\"" << std::endl;
    std::string line;
    // closed() is tested before getline, so the loop ends after "close" without waiting for
    // another line.
    while (!loop.closed() && std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        nlohmann::json request;
        try {
            request = nlohmann::json::parse(line);
        } catch (const std::exception& error) {
            // A line that does not parse has no id to return, so the reply carries null and
            // reading goes on.
            out << nlohmann::json::array({nullptr, false, error.what()}).dump() << std::endl;
            continue;
        }
        // dump() without an indent escapes line breaks inside strings, keeping the reply on one
        // line, and std::endl flushes it to the waiting reader.
        out << loop.handle(request).dump() << std::endl;
    }
    return 0;
}

}  // namespace verdane
