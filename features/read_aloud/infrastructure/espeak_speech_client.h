#pragma once
// The system speech service on this platform: espeak-ng in-process. The
// EspeakThread it is given makes every call into the library; samples are
// played on the UI thread through a SpeechAudioOutput.
#include "features/read_aloud/infrastructure/speech_audio_output.h"
#include "features/read_aloud/infrastructure/speech_platform_client.h"

#include <memory>

namespace verdane {

class EspeakThread;

std::shared_ptr<SpeechPlatformClient> makeEspeakSpeechClient(std::shared_ptr<EspeakThread> thread,
                                                             std::shared_ptr<SpeechAudioOutput> output);

// espeak's words a minute for a platform rate (0.5 is 175).
int espeakWordsPerMinute(double rate);

}  // namespace verdane
