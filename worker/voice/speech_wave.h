#pragma once
// Mono 48 kHz float samples as the bytes of a 16-bit PCM WAV file.
#include <QByteArray>

#include <vector>

namespace verdane {

inline constexpr int speechWaveRate = 48000;

// Fails with an ArgumentError for no samples and a FormatException
// "Invalid speech sample" for a sample that is not a finite number.
QByteArray encodeSpeechWave(const std::vector<float>& samples);

}  // namespace verdane
