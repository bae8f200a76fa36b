#pragma once
// The system speech service on this platform: espeak-ng in-process. One
// thread, started on first use, owns every call into the library; samples
// are played on the UI thread through a SpeechAudioOutput.
#include "features/read_aloud/infrastructure/speech_audio_output.h"
#include "features/read_aloud/infrastructure/speech_platform_client.h"

namespace verdane {

std::shared_ptr<SpeechPlatformClient> makeEspeakSpeechClient(std::shared_ptr<SpeechAudioOutput> output);

// espeak's words a minute for a platform rate (0.5 is 175).
int espeakWordsPerMinute(double rate);

}  // namespace verdane
