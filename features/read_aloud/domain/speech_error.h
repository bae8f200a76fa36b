#pragma once
// A failure of speaking, with the code that tells callers what went wrong.
#include "core/error/platform_errors.h"

namespace verdane {

namespace speech_error_codes {
inline const QString voiceUnavailable = QStringLiteral("VOICE_UNAVAILABLE");
inline const QString speechFailed = QStringLiteral("SPEECH_FAILED");
inline const QString synthesisFailed = QStringLiteral("VOICE_SYNTHESIS_FAILED");
inline const QString timedOut = QStringLiteral("SPEECH_TIMEOUT");
}  // namespace speech_error_codes

class SpeechError : public TextFormError {
public:
    SpeechError(QString code, QString message = {}) : TextFormError(message.isEmpty() ? code : message), code_(std::move(code)) {}
    const QString& code() const { return code_; }
    QString toString() const override { return QStringLiteral("SpeechError(") + code_ + QStringLiteral("): ") + message(); }

private:
    QString code_;
};

// Whether `error` is a SpeechError with `code`.
bool isSpeechError(const std::exception_ptr& error, const QString& code);

}  // namespace verdane
