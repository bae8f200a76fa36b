/*
 * Loads the speech library's C functions into a shared table and drives synthesizers through it. A
 * synthesizer is configured once for its model folder, then each render generates audio in memory,
 * checks for cancellation and writes a wave file. The synthesizer shares ownership of the table,
 * because its destructor and the audio cleanup call through it.
 */
#include "worker/voice/offline_speech_library.h"

#include "core/error/platform_errors.h"
#include "features/read_aloud/domain/voice_runtime_files.h"
#include "features/read_aloud/domain/voice_pack_definition.h"
#include "worker/voice/native_library.h"

#include <QFile>

namespace verdane {
namespace {

// Points to the callable given to render and lives on render's stack, so it must not be used after
// render returns.
struct SpeechProgressState {
    const std::function<bool()>* cancelled;
};

// A plain function, as the C interface takes no closure; its state comes through `argument`. The
// samples are ignored because render uses the complete audio that generate returns.
int32_t continueUnlessCancelled(const float*, int32_t, float, void* argument) {
    const auto* state = static_cast<SpeechProgressState*>(argument);
    return (*state->cancelled)() ? 0 : 1;
}

}  // namespace

std::shared_ptr<OfflineSpeechLibrary> OfflineSpeechLibrary::load(const QString& folder) {
    if (!folder.isEmpty()) {
        // The returned wrapper can be dropped, since NativeLibrary does not unload on destruction.
        NativeLibrary::open(folder + QLatin1Char('/') + QString::fromLatin1(voice_runtime_files::speechOnnxRuntime));
    }
    const NativeLibrary library =
        NativeLibrary::open(folder + QLatin1Char('/') + QString::fromLatin1(voice_runtime_files::speechLibrary));
    auto loaded = std::make_shared<OfflineSpeechLibrary>();
    // A missing symbol throws here, so a caller does not receive a partly filled table.
    loaded->create = library.function<OfflineSpeechCreate>(offline_speech_symbols::create);
    loaded->destroy = library.function<OfflineSpeechDestroy>(offline_speech_symbols::destroy);
    loaded->generate = library.function<OfflineSpeechGenerate>(offline_speech_symbols::generate);
    loaded->destroyAudio = library.function<OfflineSpeechDestroyAudio>(offline_speech_symbols::destroyAudio);
    loaded->writeWave = library.function<OfflineSpeechWriteWave>(offline_speech_symbols::writeWave);
    return loaded;
}

OfflineSynthesizer::OfflineSynthesizer(std::shared_ptr<OfflineSpeechLibrary> library, const QString& modelFolder,
                                       const QString& packId, const QString& lexicon)
    : library_(std::move(library)) {
    const bool mandarin = packId == voice_pack_ids::melo;
    // The config holds bare pointers into these byte arrays, so each is kept in a named local that
    // lives until create has returned.
    const auto file = [&](const QString& name) { return QFile::encodeName(modelFolder + QLatin1Char('/') + name); };
    const QByteArray model = file(mandarin ? QStringLiteral("model.onnx") : QStringLiteral("model.int8.onnx"));
    const QByteArray lexiconPath = file(lexicon);
    const QByteArray tokens = file(QStringLiteral("tokens.txt"));
    const QByteArray voices = file(QStringLiteral("voices.bin"));
    // The rule files go in as one comma-separated string, used by the Mandarin branch only.
    const QByteArray fsts = file(QStringLiteral("date.fst")) + ',' + file(QStringLiteral("number.fst")) + ',' +
                            file(QStringLiteral("phone.fst"));
    // Zeroed first, so the record of the model family not chosen keeps null paths.
    OfflineSpeechConfig config{};
    if (mandarin) {
        config.model.vits = {.model = model.constData(),
                             .lexicon = lexiconPath.constData(),
                             .tokens = tokens.constData(),
                             .dataDir = "",
                             .noiseScale = 0.667F,
                             .noiseScaleW = 0.8F,
                             .lengthScale = 1.0F,
                             .dictDir = nullptr};
        config.ruleFsts = fsts.constData();
    } else {
        config.model.kokoro = {.model = model.constData(),
                               .voices = voices.constData(),
                               .tokens = tokens.constData(),
                               .dataDir = "",
                               .lengthScale = 1.0F,
                               .dictDir = nullptr,
                               .lexicon = lexiconPath.constData(),
                               .lang = ""};
    }
    config.model.numThreads = 2;
    config.model.debug = 0;
    config.model.provider = "cpu";
    config.maxNumSentences = 1;
    config.ruleFars = nullptr;
    config.silenceScale = 0.2F;
    handle_ = library_->create(&config);
    if (!handle_) {
        throw StateError(QStringLiteral("Cannot load the voice in ") + modelFolder);
    }
}

OfflineSynthesizer::~OfflineSynthesizer() {
    if (handle_) {
        library_->destroy(handle_);
    }
}

int OfflineSynthesizer::render(const QString& text, int speaker, double speed, const QString& wavePath,
                               const std::function<bool()>& cancelled) {
    SpeechProgressState progress{&cancelled};
    const QByteArray utf8 = text.toUtf8();
    const OfflineSpeechAudio* audio =
        library_->generate(handle_, utf8.constData(), speaker, float(speed), continueUnlessCancelled, &progress);
    // Frees the audio on every way out, including the throw; unique_ptr skips the deleter for a
    // null pointer.
    const std::unique_ptr<const OfflineSpeechAudio, OfflineSpeechDestroyAudio> owned(audio, library_->destroyAudio);
    // Asked again because a stopped generation may still hand back partial audio, which must not
    // be written.
    if (cancelled()) {
        return 0;
    }
    // The sample rate is tested before it is used as a divisor. A failed write ends in the same
    // error as missing audio.
    if (audio && audio->count > 0 && audio->sampleRate > 0 &&
        library_->writeWave(audio->samples, audio->count, audio->sampleRate, QFile::encodeName(wavePath).constData())) {
        // Multiplied in 64 bits: 60000 samples at 24000 Hz give 2500 ms, but at that rate a 32-bit
        // product would overflow after about 89 seconds.
        return int(qint64(audio->count) * 1000 / audio->sampleRate);
    }
    throw StateError(QStringLiteral("Empty audio"));
}

}  // namespace verdane
