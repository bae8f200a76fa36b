/*
 * Checks the encoder that turns float samples into a 16-bit mono WAVE file at 48 kHz. One test
 * reads the header fields and samples back at their byte offsets, and the other covers the input
 * that is refused.
 */
#include "core/error/platform_errors.h"
#include "worker/voice/speech_wave.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>

namespace verdane::test {
namespace {

// Samples follow the 44 header bytes at two bytes each, so index 3 is read at byte 50. The index
// is not checked.
qint16 sampleAt(const QByteArray& wave, int index) {
    return qFromLittleEndian<qint16>(wave.constData() + 44 + 2 * index);
}

TEST(SpeechWaveTest, HeaderAndClampedSamples) {
    const QByteArray wave = encodeSpeechWave({0.5F, 1.2F, -1.5F, -0.5F});
    ASSERT_EQ(wave.size(), 44 + 8);
    EXPECT_EQ(wave.left(4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 52 - 8 = 44.
    EXPECT_EQ(qFromLittleEndian<quint32>(wave.constData() + 4), 8U + 36U);
    EXPECT_EQ(wave.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(wave.constData() + 16), 16U);
    EXPECT_EQ(qFromLittleEndian<quint16>(wave.constData() + 20), 1U) << "PCM";
    EXPECT_EQ(qFromLittleEndian<quint16>(wave.constData() + 22), 1U) << "mono";
    EXPECT_EQ(qFromLittleEndian<quint32>(wave.constData() + 24), 48000U);
    // 48000 samples of 2 bytes each per second.
    EXPECT_EQ(qFromLittleEndian<quint32>(wave.constData() + 28), 96000U);
    EXPECT_EQ(qFromLittleEndian<quint16>(wave.constData() + 32), 2U);
    EXPECT_EQ(qFromLittleEndian<quint16>(wave.constData() + 34), 16U);
    EXPECT_EQ(wave.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(wave.constData() + 40), 8U);
    EXPECT_EQ(sampleAt(wave, 0), 16384) << "16383.5 rounds away from zero";
    EXPECT_EQ(sampleAt(wave, 1), 32767);
    // Clamped to -1 and scaled by 32767, so -32768 is not reached.
    EXPECT_EQ(sampleAt(wave, 2), -32767);
    EXPECT_EQ(sampleAt(wave, 3), -16384);
    EXPECT_EQ(encodeSpeechWave({0.5F}).size(), 46);
}

TEST(SpeechWaveTest, RefusesNoSamplesAndNonNumbers) {
    EXPECT_THROW(encodeSpeechWave({}), ArgumentError);
    // Infinity is refused, not clamped like 1.2 above.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        try {
            encodeSpeechWave({0.1F, bad});
            ADD_FAILURE() << "accepted " << bad;
        } catch (const FormatException& error) {
            EXPECT_EQ(error.message(), "Invalid speech sample");
        }
    }
}

}  // namespace
}  // namespace verdane::test
