/*
 * Runs the Cantonese speech model against a scripted runtime library and checks the samples, the
 * errors and the release of native objects. SetUp points the runtime at that library and looks up
 * its counters and switches by name. A test then writes a model folder whose numbers script the
 * run, generates from it and reads the counters back. The library path and the runtime instance
 * are shared through static members, so TearDown has to undo both.
 */
#include "core/error/platform_errors.h"
#include "tests/features/read_aloud/voice_fixture_packs.h"
#include "worker/voice/cantonese_onnx.h"
#include "worker/voice/native_library.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The Cantonese model over the stand-in runtime, which scripts the four graphs and counts live tensors.
class CantoneseOnnxTest : public ::testing::Test {
protected:
    void SetUp() override {
        CantoneseRuntime::runtimeLibraryPath = onnxStandinPath();
        const NativeLibrary standin = NativeLibrary::open(onnxStandinPath());
        liveTensors = standin.function<int (*)()>("standinLiveTensors");
        liveSessions = standin.function<int (*)()>("standinLiveSessions");
        liveEnvs = standin.function<int (*)()>("standinLiveEnvs");
        failOn = standin.function<void (*)(const char*)>("standinFailOn");
        pastLengths = standin.function<int (*)(int32_t*, int)>("standinPastLengths");
        maskSums = standin.function<int (*)(int32_t*, int)>("standinMaskSums");
        clearRecords = standin.function<void (*)()>("standinClearRecords");
        // The records and the scripted failure are kept in the library rather than in this object,
        // so each test starts by clearing both.
        clearRecords();
        failOn(nullptr);
    }
    void TearDown() override {
        // Ends the shared runtime, so that its environment is not still counted as live when the
        // next test starts.
        CantoneseRuntime::release();
        CantoneseRuntime::runtimeLibraryPath.reset();
    }
    // Writes a model that signals its end after the given number of frames. The folder name holds
    // the three numbers, as in m3-4-0, so models with different scripts do not overwrite each
    // other. A nonzero overstate swaps in another codec graph, which has to happen after the full
    // model is written.
    QString model(int frames, int samplesPerFrame = 4, int overstate = 0) {
        const QString folder = home.filePath(QStringLiteral("m%1-%2-%3").arg(frames).arg(samplesPerFrame).arg(overstate));
        writeCantoneseModel(folder, frames, samplesPerFrame);
        if (overstate) {
            writeFixtureFile(folder + QStringLiteral("/MOSS-Audio-Tokenizer-Nano-ONNX/moss_audio_tokenizer_decode_full.onnx"),
                             jsonBytes({{"graph", "codec"}, {"samplesPerFrame", samplesPerFrame}, {"overstate", overstate}}));
        }
        return folder;
    }
    // The reader is offered 64 entries and returns its count, to which the vector is then cut.
    static std::vector<int32_t> records(int (*read)(int32_t*, int)) {
        std::vector<int32_t> out(64);
        out.resize(std::size_t(read(out.data(), 64)));
        return out;
    }

    QTemporaryDir home;
    int (*liveTensors)() = nullptr;
    int (*liveSessions)() = nullptr;
    int (*liveEnvs)() = nullptr;
    void (*failOn)(const char*) = nullptr;
    int (*pastLengths)(int32_t*, int) = nullptr;
    int (*maskSums)(int32_t*, int) = nullptr;
    void (*clearRecords)() = nullptr;
};

TEST_F(CantoneseOnnxTest, FramesUntilTheEndSignalThenTheMeanOfTheTwoChannels) {
    CantoneseOnnx onnx(model(3));
    EXPECT_EQ(liveSessions(), 4);
    const std::vector<int32_t> ids{11, 12};
    const std::vector<float> samples = onnx.generate(ids, [] { return false; });
    ASSERT_EQ(samples.size(), 12U) << "3 frames of 4 samples";
    for (const float sample : samples) {
        EXPECT_FLOAT_EQ(sample, 0.5F) << "(0.25 + 0.75) / 2";
    }
    // The prompt: 2 prefix rows, the start, 2 reference frames, the end, 1 row after it,
    // the 2 input ids, 1 assistant prefix row and the start: R = 11.
    EXPECT_EQ(records(pastLengths), (std::vector<int32_t>{11, 12, 13}));
    // Four sums for three frames: the last sampling step, at sum 6, gives the end signal and so
    // has no decode step in the list above.
    EXPECT_EQ(records(maskSums), (std::vector<int32_t>{0, 2, 4, 6})) << "each frame marks one code per channel";
    EXPECT_EQ(liveTensors(), 0) << "every tensor released";

    // Without this, front() would still be the first run's 0 and would prove nothing about the
    // second run.
    clearRecords();
    onnx.generate(ids, [] { return false; });
    EXPECT_EQ(records(maskSums).front(), 0) << "the mask is the chunk's own";
    onnx.dispose();
    EXPECT_EQ(liveSessions(), 0);
}

TEST_F(CantoneseOnnxTest, StopsAndFailuresReleaseEveryTensor) {
    {
        CantoneseOnnx onnx(model(5));
        int asked = 0;
        // The callback answers false twice and true on its third call, and the result is empty,
        // not the part made so far.
        EXPECT_TRUE(onnx.generate({1}, [&] { return ++asked > 2; }).empty()) << "a stop is no failure";
        EXPECT_EQ(liveTensors(), 0);
    }
    struct Case {
        const char* name;
        int frames;
        int overstate;
        const char* graph;  // a run that fails
        const char* message;
    };
    // The first two cases lie on either side of the valid range: 0 frames leaves nothing to
    // decode, and 400 runs into the limit of 250.
    const std::vector<Case> cases{
        {"the end signal in the first sampling step", 0, 0, nullptr, "Cantonese generation incomplete"},
        {"250 frames without the end signal", 400, 0, nullptr, "Cantonese generation incomplete"},
        {"audio_lengths past half the audio", 2, 1, nullptr, "Cantonese audio shape"},
        {"a failed decode step", 2, 0, "decode", "ONNX Runtime error 2: scripted failure of decode"},
    };
    // The two error types give their text through different members, hence two handlers. An
    // exception of another type leaves the loop and fails the test.
    for (const Case& c : cases) {
        failOn(c.graph);
        CantoneseOnnx onnx(model(c.frames, 4, c.overstate));
        try {
            onnx.generate({1}, [] { return false; });
            ADD_FAILURE() << c.name;
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        } catch (const OnnxInferenceError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
        // The model is still in scope here, so a count of zero shows that generate itself released
        // the tensors, not the destructor.
        EXPECT_EQ(liveTensors(), 0) << c.name;
        failOn(nullptr);
    }
}

TEST_F(CantoneseOnnxTest, TensorsCheckTheirShapeAndTheRuntimeIsReleasedOnce) {
    // A 2 by 2 shape needs 4 values and gets 3.
    EXPECT_THROW(CantoneseTensor::ints({1, 2, 3}, {2, 2}), ArgumentError);
    {
        const CantoneseTensor tensor = CantoneseTensor::ints({1, 2, 3, 4}, {2, 2});
        EXPECT_EQ(tensor.length(), 4U);
        EXPECT_EQ(tensor.intView()[3], 4);
    }
    EXPECT_EQ(liveTensors(), 0);
    // No model is built in this test, yet one environment is alive: making tensors is enough to
    // start the shared runtime.
    EXPECT_EQ(liveEnvs(), 1);
    CantoneseRuntime::release();
    EXPECT_EQ(liveEnvs(), 0);
    CantoneseRuntime::release();
    EXPECT_EQ(liveEnvs(), 0) << "a second release does nothing";
    EXPECT_FALSE(CantoneseRuntime::exists());

    // The instance was released above, so shared() has to start anew and meets the missing file.
    CantoneseRuntime::runtimeLibraryPath = home.filePath(QStringLiteral("missing.so"));
    EXPECT_THROW(CantoneseRuntime::shared(), StateError);
    EXPECT_FALSE(CantoneseRuntime::exists()) << "a failed start leaves no instance";
}

}  // namespace
}  // namespace verdane::test
