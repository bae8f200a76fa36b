/*
 * Describes the voice packs, the files they consist of and the native libraries they run on, as
 * constant tables with lookups and checks over them. The build macros supply URLs and digests, and
 * the pinned checks tell whether a download has what it needs to be verified. A pack leads to its
 * libraries in two steps: runtimeKind() gives the kind, voiceRuntimeTarget() the platform, and
 * voiceRuntimeBundle finds the bundle under both. Each table is built on its first use and handed
 * out by const reference, so references into it stay valid while the program runs.
 */
#include "features/read_aloud/domain/voice_pack_definition.h"

#include "core/patterns/anchored_expression.h"
#include "features/read_aloud/domain/voice_runtime_files.h"

#include <QRegularExpression>

#include <algorithm>

namespace verdane {
namespace {

// Values of the build (empty unless the build sets them).
#ifndef VERDANE_VOICE_PACK_MELO_URL
#define VERDANE_VOICE_PACK_MELO_URL ""
#endif
#ifndef VERDANE_VOICE_PACK_MELO_SHA256
// A build that sets one of these macros has to give a quoted string literal, because
// QStringLiteral is applied to it in the tables below.
#define VERDANE_VOICE_PACK_MELO_SHA256 ""
#endif
#ifndef VERDANE_VOICE_PACK_KOKORO_URL
#define VERDANE_VOICE_PACK_KOKORO_URL ""
#endif
#ifndef VERDANE_VOICE_PACK_KOKORO_SHA256
#define VERDANE_VOICE_PACK_KOKORO_SHA256 ""
#endif
#ifndef VERDANE_VOICE_RUNTIME_SHERPA_URL
#define VERDANE_VOICE_RUNTIME_SHERPA_URL ""
#endif
#ifndef VERDANE_VOICE_RUNTIME_SHERPA_SHA256
#define VERDANE_VOICE_RUNTIME_SHERPA_SHA256 ""
#endif
#ifndef VERDANE_VOICE_RUNTIME_SHERPA_ORT_SHA256
#define VERDANE_VOICE_RUNTIME_SHERPA_ORT_SHA256 ""
#endif
#ifndef VERDANE_VOICE_RUNTIME_SHERPA_LIB_SHA256
#define VERDANE_VOICE_RUNTIME_SHERPA_LIB_SHA256 ""
#endif
#ifndef VERDANE_VOICE_RUNTIME_CANTO_URL
#define VERDANE_VOICE_RUNTIME_CANTO_URL ""
#endif
#ifndef VERDANE_VOICE_RUNTIME_CANTO_SHA256
#define VERDANE_VOICE_RUNTIME_CANTO_SHA256 ""
#endif
#ifndef VERDANE_VOICE_RUNTIME_CANTO_ORT_SHA256
#define VERDANE_VOICE_RUNTIME_CANTO_ORT_SHA256 ""
#endif

// Accepts lower-case hex only. The pack download compares digests as plain strings, so an
// upper-case digest could pass for the same value here and still never match a computed one in
// lower case.
bool isDigest(const QString& text) {
    static const QRegularExpression hex = anchoredExpression(QStringLiteral("[0-9a-f]{64}"));
    return hex.match(text).hasMatch();
}

QStringList meloFiles() {
    return {QStringLiteral("model.onnx"),
            QStringLiteral("lexicon.txt"),
            QStringLiteral("tokens.txt"),
            QStringLiteral("date.fst"),
            QStringLiteral("number.fst"),
            QStringLiteral("phone.fst"),
            QStringLiteral("LICENSE"),
            QStringLiteral("dict/README.md"),
            QStringLiteral("dict/hmm_model.utf8"),
            QStringLiteral("dict/idf.utf8"),
            QStringLiteral("dict/jieba.dict.utf8"),
            QStringLiteral("dict/pos_dict/char_state_tab.utf8"),
            QStringLiteral("dict/pos_dict/prob_emit.utf8"),
            QStringLiteral("dict/pos_dict/prob_start.utf8"),
            QStringLiteral("dict/pos_dict/prob_trans.utf8"),
            QStringLiteral("dict/stop_words.utf8"),
            QStringLiteral("dict/user.dict.utf8")};
}

// The first twelve are the downloaded files of cantonesePackFiles, under the same paths. The last
// four are written by extractCantoneseDictionaries from "frontend.whl", which is deleted
// afterwards and so is not listed. A change to either of those places has to be repeated here.
QStringList cantoFiles() {
    return {QStringLiteral("MOSS-Audio-Tokenizer-Nano-ONNX/moss_audio_tokenizer_decode_full.onnx"),
            QStringLiteral("MOSS-Audio-Tokenizer-Nano-ONNX/moss_audio_tokenizer_decode_shared.data"),
            QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/moss_tts_decode_step.onnx"),
            QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/moss_tts_global_shared.data"),
            QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/moss_tts_local_fixed_sampled_frame.onnx"),
            QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/moss_tts_local_shared.data"),
            QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/moss_tts_prefill.onnx"),
            QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/tts_browser_onnx_meta.json"),
            QStringLiteral("README.md"),
            QStringLiteral("added_tokens.json"),
            QStringLiteral("browser_poc_manifest.json"),
            QStringLiteral("tokenizer.model"),
            QStringLiteral("char.bin"),
            QStringLiteral("word.bin"),
            QStringLiteral("G2P-LICENSE"),
            QStringLiteral("G2P-NOTICE")};
}

QStringList kokoroFiles() {
    return {QStringLiteral("model.int8.onnx"),   QStringLiteral("voices.bin"),        QStringLiteral("tokens.txt"),
            QStringLiteral("lexicon-us-en.txt"), QStringLiteral("lexicon-gb-en.txt"), QStringLiteral("LICENSE")};
}

}  // namespace

// The result has to equal an inner key of voiceRuntimeTable. Melo and Kokoro share "sherpa"; a new
// pack with another engine needs its own case, or it gets "sherpa" too.
QString VoicePackDefinition::runtimeKind() const {
    return id == voice_pack_ids::canto ? QStringLiteral("canto") : QStringLiteral("sherpa");
}

// The prefixes have to agree with the ids in downloaded_voices and with
// ReadAloudVoiceInfo::downloaded(): the Melo pack gives "melo:", which begins the voice id
// "melo:v1:0". An id that is neither Melo nor Canto gets the Kokoro prefix.
QString VoicePackDefinition::voicePrefix() const {
    if (id == voice_pack_ids::melo) {
        return QStringLiteral("melo:");
    }
    return id == voice_pack_ids::canto ? QStringLiteral("canto:") : QStringLiteral("kokoro:");
}

// The order carries meaning, since voicePackDefinition falls back to the first entry. The Canto
// entry leaves archiveRoot empty, and that is what makes archivePack() false for it; its files
// come from cantonesePackFiles instead of one archive.
const QList<VoicePackDefinition>& voicePackDefinitions() {
    static const QList<VoicePackDefinition> packs{
        {.id = voice_pack_ids::melo,
         .archiveUrl = QStringLiteral(VERDANE_VOICE_PACK_MELO_URL),
         .sha256 = QStringLiteral(VERDANE_VOICE_PACK_MELO_SHA256),
         .archiveRoot = QStringLiteral("vits-melo-tts-zh_en"),
         .sourceUrl = QStringLiteral("https://huggingface.co/myshell-ai/MeloTTS-Chinese"),
         .licenseUrl = QStringLiteral("https://github.com/myshell-ai/MeloTTS/blob/main/LICENSE"),
         .requiredFiles = meloFiles()},
        {.id = voice_pack_ids::canto,
         .archiveUrl = {},
         // The marker of a pack that is installed file by file.
         .sha256 = QStringLiteral("c4a7c0e5a1f0b3d2e6f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f1a0b9c8d7"),
         .archiveRoot = {},
         .sourceUrl = QStringLiteral("https://huggingface.co/OpenMOSS-Team/MOSS-TTS-Nano"),
         .licenseUrl = QStringLiteral("https://www.apache.org/licenses/LICENSE-2.0"),
         .requiredFiles = cantoFiles()},
        {.id = voice_pack_ids::kokoro,
         .archiveUrl = QStringLiteral(VERDANE_VOICE_PACK_KOKORO_URL),
         .sha256 = QStringLiteral(VERDANE_VOICE_PACK_KOKORO_SHA256),
         .archiveRoot = QStringLiteral("kokoro-int8-multi-lang-v1_1"),
         .sourceUrl = QStringLiteral("https://huggingface.co/hexgrad/Kokoro-82M"),
         .licenseUrl = QStringLiteral("https://www.apache.org/licenses/LICENSE-2.0"),
         .requiredFiles = kokoroFiles()},
    };
    return packs;
}

// An unknown id gives the first pack, Melo, instead of an error. A caller that must tell the two
// apart has to compare the id of the result.
const VoicePackDefinition& voicePackDefinition(const QString& id) {
    for (const VoicePackDefinition& pack : voicePackDefinitions()) {
        if (pack.id == id) {
            return pack;
        }
    }
    return voicePackDefinitions().front();
}

// The sizes are exact byte counts: a download that differs by one byte is refused. Their sum,
// 721145859, is the base of the progress value. The name "frontend.whl" is also spelled out in
// downloadCantonesePack, which opens that file after the last download, so both have to change
// together.
const QList<CantonesePackFile>& cantonesePackFiles() {
    // The digests and addresses are values of the build: none are pinned by default.
    static const QList<CantonesePackFile> files{
        {QStringLiteral("MOSS-Audio-Tokenizer-Nano-ONNX/moss_audio_tokenizer_decode_full.onnx"), 681902, {}, {}},
        {QStringLiteral("MOSS-Audio-Tokenizer-Nano-ONNX/moss_audio_tokenizer_decode_shared.data"), 44198912, {}, {}},
        {QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/moss_tts_decode_step.onnx"), 291483, {}, {}},
        {QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/moss_tts_global_shared.data"), 441083904, {}, {}},
        {QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/moss_tts_local_fixed_sampled_frame.onnx"), 471262, {}, {}},
        {QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/moss_tts_local_shared.data"), 230218752, {}, {}},
        {QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/moss_tts_prefill.onnx"), 283305, {}, {}},
        {QStringLiteral("MOSS-TTS-Nano-cantophon-ONNX/tts_browser_onnx_meta.json"), 4304, {}, {}},
        {QStringLiteral("README.md"), 4149, {}, {}},
        {QStringLiteral("added_tokens.json"), 1677, {}, {}},
        {QStringLiteral("browser_poc_manifest.json"), 11740, {}, {}},
        {QStringLiteral("tokenizer.model"), 470897, {}, {}},
        {QStringLiteral("frontend.whl"), 3423572, {}, {}},
    };
    return files;
}

// std::all_of is true for an empty range, so an empty list is turned down first. One file without
// a URL or a valid digest leaves the whole pack unpinned.
bool cantonesePackPinned(const QList<CantonesePackFile>& files) {
    return !files.isEmpty() && std::all_of(files.begin(), files.end(), [](const CantonesePackFile& file) {
        return !file.url.isEmpty() && isDigest(file.sha256);
    });
}

bool VoiceRuntimeBundle::pinned() const {
    // The loop below would accept a bundle without files, hence the test for an empty map here.
    if (url.isEmpty() || !isDigest(sha256) || files.isEmpty()) {
        return false;
    }
    for (const VoiceRuntimeFile& file : files) {
        if (!isDigest(file.sha256)) {
            return false;
        }
    }
    return true;
}

// The outer keys are the values of voiceRuntimeTarget(), the inner ones those of runtimeKind(). In
// each files map the key is the path inside the archive and the value the name to install under.
// Both archives hold a "libonnxruntime.so"; the Canto one is installed as "libcantoort.so", so the
// two names stay distinct.
const VoiceRuntimeTable& voiceRuntimeTable() {
    static const VoiceRuntimeTable table{
        {QStringLiteral("linux-x64"),
         {{QStringLiteral("sherpa"),
           {.id = QStringLiteral("sherpa-2.0.1-linux-x64"),
            .url = QStringLiteral(VERDANE_VOICE_RUNTIME_SHERPA_URL),
            .sha256 = QStringLiteral(VERDANE_VOICE_RUNTIME_SHERPA_SHA256),
            .files = {{QStringLiteral("linux/x64/libonnxruntime.so"),
                       {QString::fromLatin1(voice_runtime_files::speechOnnxRuntime),
                        QStringLiteral(VERDANE_VOICE_RUNTIME_SHERPA_ORT_SHA256)}},
                      {QStringLiteral("linux/x64/libsherpa-onnx-c-api.so"),
                       {QString::fromLatin1(voice_runtime_files::speechLibrary),
                        QStringLiteral(VERDANE_VOICE_RUNTIME_SHERPA_LIB_SHA256)}}}}},
          {QStringLiteral("canto"),
           {.id = QStringLiteral("canto-1.29.0-linux-x64"),
            .url = QStringLiteral(VERDANE_VOICE_RUNTIME_CANTO_URL),
            .sha256 = QStringLiteral(VERDANE_VOICE_RUNTIME_CANTO_SHA256),
            .files = {{QStringLiteral("lib/libonnxruntime.so"),
                       {QString::fromLatin1(voice_runtime_files::cantoneseOnnxRuntime),
                        QStringLiteral(VERDANE_VOICE_RUNTIME_CANTO_ORT_SHA256)}}}}}}},
    };
    return table;
}

// Fixed when compiling. The text has to match an outer key of voiceRuntimeTable for a bundle to be
// found.
QString voiceRuntimeTarget() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows-x64");
#else
    return QStringLiteral("linux-x64");
#endif
}

// Looks up the target, then the kind: "linux-x64" with "canto" gives the bundle
// "canto-1.29.0-linux-x64", while "windows-x64" has no row and gives none. The result is a copy.
// Finding a bundle does not mean that it is pinned; pinned() answers that separately.
std::optional<VoiceRuntimeBundle> voiceRuntimeBundle(const VoiceRuntimeTable& table, const QString& target,
                                                     const QString& kind) {
    const auto row = table.constFind(target);
    if (row == table.constEnd()) {
        return std::nullopt;
    }
    const auto bundle = row->constFind(kind);
    return bundle == row->constEnd() ? std::nullopt : std::optional<VoiceRuntimeBundle>(*bundle);
}

}  // namespace verdane
