#pragma once
// What speaks: an engine turns text into speech with one selected voice.
#include "features/read_aloud/domain/read_aloud_voice_info.h"

#include <QCoroTask>

namespace verdane {

class ReadAloudEngine {
public:
    virtual ~ReadAloudEngine() = default;
    // Ends when the text has been spoken or the speaking was stopped; fails when speaking fails.
    virtual QCoro::Task<> speak(QString text) = 0;
    // The reading speed, 0.75 to 1.75.
    virtual void setSpeed(double speed) = 0;
    // Ends when `voice` will be used by the next `speak`; fails with "VOICE_UNAVAILABLE".
    virtual QCoro::Task<> selectVoice(ReadAloudVoiceInfo voice) = 0;
    // The voices that can be selected now.
    virtual QCoro::Task<ReadAloudVoiceList> voices() = 0;
    // Ends when any speech of this engine has stopped.
    virtual QCoro::Task<> stop() = 0;
};

}  // namespace verdane
