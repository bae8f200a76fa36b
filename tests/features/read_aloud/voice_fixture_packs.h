/*
 * Writes voice packs and runtime bundles to disk in the layout the store expects, so that tests
 * can use downloaded voices without a download. The free functions produce the single files;
 * VoiceFixtureInstall places them under its support folder and hands out matching store options.
 * Digests tie the two sides together: the marker written into a folder carries the same digest as
 * the definition or bundle given to the store. Install the runtimes before asking for the options,
 * since these take a copy of the runtime table.
 */
#pragma once
// Tiny installed voice packs and runtime bundles made by the tests: the
// runtimes are copies of the stand-in libraries built beside the tests, the
// models are scripts those stand-ins read, and the Cantonese pack has small
// dictionaries and a SentencePiece model trained here.
#include "features/read_aloud/domain/voice_pack_definition.h"
#include "features/read_aloud/domain/voice_runtime_files.h"
#include "features/read_aloud/infrastructure/voice_archive_installers.h"
#include "features/read_aloud/infrastructure/voice_pack_store.h"
#include "tests/features/read_aloud/archive_maker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sentencepiece_trainer.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace verdane::test {

// Used both as the key of the runtime table and as the target in the store options; the two must
// agree for the bundles to be found.
inline const QString fixtureTarget = QStringLiteral("fixture-x64");

inline QString standinPath(const char* name) {
    return QStringLiteral(VERDANE_STANDIN_DIR) + QStringLiteral("/lib") + QString::fromLatin1(name) +
           QStringLiteral(".so");
}
inline QString onnxStandinPath() { return standinPath("verdane_onnx_runtime_standin"); }
inline QString speechStandinPath() { return standinPath("verdane_offline_speech_standin"); }

// Creates missing parent folders first, so callers can write into nested paths in any order.
inline void writeFixtureFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeBytes(path, bytes);
}

inline QByteArray jsonBytes(const nlohmann::ordered_json& value) { return QByteArray::fromStdString(value.dump()); }

// A "CJYP" dictionary of `entries`, in their order.
inline QByteArray cantoneseDictionary(const QList<std::pair<QString, QString>>& entries) {
    QByteArray table;
    QByteArray strings;
    // Writes the lowest byte first: 260 in two bytes becomes 04 01.
    const auto put = [](QByteArray& out, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.append(char((value >> (8 * i)) & 0xFF));
        }
    };
    for (const auto& [key, value] : entries) {
        const QByteArray k = key.toUtf8();
        const QByteArray v = value.toUtf8();
        // The offset is the size before the string is appended; adding the string first would make
        // it point past its own start.
        put(table, quint32(strings.size()), 4);
        put(table, quint32(k.size()), 2);
        strings += k;
        put(table, quint32(strings.size()), 4);
        put(table, quint32(v.size()), 2);
        strings += v;
    }
    QByteArray out("CJYP");
    put(out, 1, 4);
    put(out, quint32(entries.size()), 4);
    put(out, quint32(strings.size()), 4);
    return out + table + strings;
}

// The front end's files of the Cantonese pack: dictionaries, added tokens and a trained tokenizer.
inline void writeCantoneseFrontEnd(const QString& folder) {
    // Besides two ordinary words, this table gives 好 a value that is no reading, while char.bin
    // below has hou2 for it. It also holds a key of 17 characters.
    writeFixtureFile(folder + QStringLiteral("/word.bin"),
                     cantoneseDictionary({{QString::fromUtf8("你好"), QStringLiteral("nei5 hou2")},
                                          {QString::fromUtf8("廣東話"), QStringLiteral("gwong2 dung1 waa2")},
                                          {QString::fromUtf8("好"), QStringLiteral("not a reading!")},
                                          {QString::fromUtf8("廣").repeated(17), QStringLiteral("gwong2")}}));
    writeFixtureFile(folder + QStringLiteral("/char.bin"),
                     cantoneseDictionary({{QString::fromUtf8("唔"), QStringLiteral("m4")},
                                          {QString::fromUtf8("五"), QStringLiteral("ng5")},
                                          {QString::fromUtf8("我"), QStringLiteral("ngo5")},
                                          {QString::fromUtf8("十"), QStringLiteral("sap6")},
                                          {QString::fromUtf8("好"), QStringLiteral("hou2")}}));
    nlohmann::ordered_json added = nlohmann::ordered_json::object();
    // Ids follow the list's order, from 1000 for <o-n> to 1020 for <t6>, well above those of the
    // tokenizer, which is asked for 40 pieces. Inserting a token in the middle shifts the ids
    // after it.
    int id = 1000;
    for (const char* token : {"<o-n>", "<r-ei>", "<t5>", "<o-h>", "<r-ou>", "<t2>", "<r-m>", "<t4>", "<r-ng>",
                              "<o-ng>", "<r-o>", "<o-gw>", "<r-ong>", "<o-d>", "<r-ung>", "<t1>", "<o-w>",
                              "<r-aa>", "<o-s>", "<r-ap>", "<t6>"}) {
        added[token] = id++;
    }
    writeFixtureFile(folder + QStringLiteral("/added_tokens.json"), jsonBytes(added));
    const QString corpus = folder + QStringLiteral("/corpus.txt");
    writeFixtureFile(corpus, QByteArray("hello world good morning\ndon't send e-mail now\n").repeated(20) +
                                 QString::fromUtf8("你好世界 食飯未\n").toUtf8().repeated(20));
    const std::string prefix = QFile::encodeName(folder + QStringLiteral("/tokenizer")).toStdString();
    // The corpus has fewer than 40 different characters, so with a hard limit the training would
    // fail; the soft limit accepts a smaller vocabulary. Full coverage keeps each character of the
    // corpus.
    const auto status = sentencepiece::SentencePieceTrainer::Train(
        "--input=" + QFile::encodeName(corpus).toStdString() + " --model_prefix=" + prefix +
        " --model_type=char --character_coverage=1.0 --vocab_size=40 --hard_vocab_limit=false --minloglevel=2");
    if (!status.ok()) {
        throw std::runtime_error(status.ToString());
    }
    // Only the trained model stays in the pack; the corpus and the vocabulary listing are
    // by-products.
    QFile::remove(corpus);
    QFile::remove(folder + QStringLiteral("/tokenizer.vocab"));
}

// The model's files of the Cantonese pack: manifest, metadata and four graph scripts.
inline void writeCantoneseModel(const QString& folder, int frames = 3, int samplesPerFrame = 16000) {
    writeFixtureFile(folder + QStringLiteral("/browser_poc_manifest.json"), jsonBytes({
        {"tts_config", {{"n_vq", 2}, {"audio_pad_token_id", 0}, {"audio_start_token_id", 5},
                        {"audio_end_token_id", 6}, {"audio_user_slot_token_id", 7},
                        {"audio_assistant_slot_token_id", 8}}},
        {"prompt_templates", {{"user_prompt_prefix_token_ids", {1, 2}},
                              {"user_prompt_after_reference_token_ids", {3}},
                              {"assistant_prompt_prefix_token_ids", {4}}}},
        {"default_voice", {{"prompt_audio_codes", {{1, 2}, {3, 4}}}}}}));
    const QString tts = folder + QStringLiteral("/MOSS-TTS-Nano-cantophon-ONNX/");
    // The names under "files" must be those of the scripts written below.
    writeFixtureFile(tts + QStringLiteral("tts_browser_onnx_meta.json"), jsonBytes({
        {"model_config", {{"hidden_size", 4}, {"audio_codebook_sizes", {8, 8}}}},
        {"files", {{"prefill", "moss_tts_prefill.onnx"}, {"decode_step", "moss_tts_decode_step.onnx"},
                   {"local_fixed_sampled_frame", "moss_tts_local_fixed_sampled_frame.onnx"}}},
        {"onnx", {{"prefill_output_names", {"global_hidden", "present_cache"}},
                  {"decode_output_names", {"global_hidden", "present_cache"}}}}}));
    writeFixtureFile(tts + QStringLiteral("moss_tts_prefill.onnx"), jsonBytes({{"graph", "prefill"}, {"hidden", 4}}));
    writeFixtureFile(tts + QStringLiteral("moss_tts_decode_step.onnx"), jsonBytes({{"graph", "decode"}, {"hidden", 4}}));
    writeFixtureFile(tts + QStringLiteral("moss_tts_local_fixed_sampled_frame.onnx"),
                     jsonBytes({{"graph", "local"}, {"frames", frames}, {"vq", 2}, {"codebook", 8}}));
    writeFixtureFile(folder + QStringLiteral("/MOSS-Audio-Tokenizer-Nano-ONNX/moss_audio_tokenizer_decode_full.onnx"),
                     jsonBytes({{"graph", "codec"}, {"samplesPerFrame", samplesPerFrame}}));
}

// Writes every required file of `pack` that is not there yet, and the marker.
inline void completePack(const QString& folder, const VoicePackDefinition& pack) {
    for (const QString& file : pack.requiredFiles) {
        if (!QFileInfo::exists(folder + QLatin1Char('/') + file)) {
            writeFixtureFile(folder + QLatin1Char('/') + file, QByteArray("fixture"));
        }
    }
    writeVerifiedMarker(folder, pack.sha256);
}

// Installed packs and runtime bundles under `support` + "/voice_packs", and a store over them.
class VoiceFixtureInstall {
public:
    explicit VoiceFixtureInstall(QString support) : support_(std::move(support)) {}

    QString root() const { return support_ + QStringLiteral("/voice_packs"); }
    QString packFolder(const QString& id) const { return root() + QLatin1Char('/') + id; }

    // The pack definitions with a fixture digest in place of this build's.
    static VoicePackDefinition definition(const QString& id) {
        // The digest is made from the id, so each call gives the same one. completePack() writes
        // it into the marker and definitions() passes it to the store, which is what makes the two
        // match.
        VoicePackDefinition pack = voicePackDefinition(id);
        pack.sha256 = sha256Of(id.toUtf8());
        return pack;
    }
    static QList<VoicePackDefinition> definitions() {
        return {definition(voice_pack_ids::melo), definition(voice_pack_ids::canto), definition(voice_pack_ids::kokoro)};
    }

    // An English or Mandarin pack whose model renders `samples` at `rate`.
    void installSpeechPack(const QString& id, int samples = 2400, int rate = 24000) {
        const QString folder = packFolder(id);
        // The Mandarin pack names its model differently; under the wrong name completePack() would
        // fill the real one with placeholder bytes.
        const QString model = id == voice_pack_ids::melo ? QStringLiteral("model.onnx") : QStringLiteral("model.int8.onnx");
        writeFixtureFile(folder + QLatin1Char('/') + model, jsonBytes({{"samples", samples}, {"rate", rate}}));
        completePack(folder, definition(id));
    }
    void installCantonesePack(int frames = 3, int samplesPerFrame = 16000) {
        const QString folder = packFolder(voice_pack_ids::canto);
        writeCantoneseFrontEnd(folder);
        writeCantoneseModel(folder, frames, samplesPerFrame);
        completePack(folder, definition(voice_pack_ids::canto));
    }
    // Both runtime bundles, installed from copies of the stand-ins.
    void installRuntimes() {
        table_ = {{fixtureTarget,
                   {{QStringLiteral("sherpa"),
                     installBundle(QStringLiteral("sherpa-fixture"),
                                   {{voice_runtime_files::speechOnnxRuntime, onnxStandinPath()},
                                    {voice_runtime_files::speechLibrary, speechStandinPath()}})},
                    {QStringLiteral("canto"),
                     installBundle(QStringLiteral("canto-fixture"),
                                   {{voice_runtime_files::cantoneseOnnxRuntime, onnxStandinPath()}})}}}};
    }
    QString runtimeFolder(const QString& bundleId) const { return root() + QStringLiteral("/runtimes/") + bundleId; }
    const VoiceRuntimeTable& table() const { return table_; }

    VoicePackStoreOptions storeOptions() const {
        // The folder and the table are captured by value, so the options stay usable after this
        // object is gone but do not see a later installRuntimes().
        return {.supportFolder = [support = support_] { return support; },
                .packs = definitions(),
                .runtimes = table_,
                .target = fixtureTarget};
    }

private:
    VoiceRuntimeBundle installBundle(const QString& id, const QList<std::pair<const char*, QString>>& libraries) {
        VoiceRuntimeBundle bundle{.id = id, .url = QStringLiteral("https://127.0.0.1/unused"), .sha256 = sha256Of(id.toUtf8())};
        const QString folder = runtimeFolder(id);
        QDir().mkpath(folder);
        for (const auto& [name, source] : libraries) {
            const QString target = folder + QLatin1Char('/') + QString::fromLatin1(name);
            // QFile::copy() refuses to overwrite, so a copy from an earlier install has to go
            // first.
            QFile::remove(target);
            if (!QFile::copy(source, target)) {
                throw std::runtime_error("cannot copy " + source.toStdString());
            }
            QFile library(target);
            library.open(QIODevice::ReadOnly);
            bundle.files.insert(QString::fromLatin1(name), {QString::fromLatin1(name), sha256Of(library.readAll())});
        }
        writeVerifiedMarker(folder, bundle.sha256);
        return bundle;
    }

    QString support_;
    VoiceRuntimeTable table_;
};

}  // namespace verdane::test
