/*
 * Builds a WAV file in memory: a 44-byte header written field by field through two little-endian
 * helpers, then one 16-bit value per sample.
 */
#include "worker/voice/speech_wave.h"

#include "core/error/platform_errors.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

void appendLittle32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLittle16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

}  // namespace

QByteArray encodeSpeechWave(const std::vector<float>& samples) {
    if (samples.empty()) {
        throw ArgumentError(QStringLiteral("Speech audio requires samples and a positive rate."));
    }
    const auto dataBytes = quint32(samples.size() * 2);
    QByteArray out;
    out.reserve(qsizetype(44 + dataBytes));
    out.append("RIFF", 4);
    // This size leaves out the file's first 8 bytes, so it is 44 - 8 = 36 plus the data: 3 samples
    // give 6 data bytes and 42 here.
    appendLittle32(out, dataBytes + 36);
    out.append("WAVEfmt ", 8);
    appendLittle32(out, 16);
    appendLittle16(out, 1);
    appendLittle16(out, 1);
    appendLittle32(out, speechWaveRate);
    appendLittle32(out, speechWaveRate * 2);
    appendLittle16(out, 2);
    appendLittle16(out, 16);
    out.append("data", 4);
    appendLittle32(out, dataBytes);
    for (const float sample : samples) {
        // Tested before the clamp, which would turn an infinity into full scale and let NaN
        // through.
        if (!std::isfinite(sample)) {
            throw FormatException(QStringLiteral("Invalid speech sample"));
        }
        // std::round takes halves away from zero.
        const double scaled = std::round(std::clamp(double(sample), -1.0, 1.0) * 32767.0);
        // Going through qint16 keeps negative values in two's complement: -1.0 becomes -32767,
        // stored as bytes 01 80.
        appendLittle16(out, quint16(qint16(scaled)));
    }
    return out;
}

}  // namespace verdane
