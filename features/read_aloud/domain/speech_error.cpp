/*
 * Tests a captured exception by rethrowing it; anything that is not a SpeechError gives false,
 * whatever its text.
 */
#include "features/read_aloud/domain/speech_error.h"

namespace verdane {

bool isSpeechError(const std::exception_ptr& error, const QString& code) {
    try {
        std::rethrow_exception(error);
    } catch (const SpeechError& speech) {
        return speech.code() == code;
    } catch (...) {
        return false;
    }
}

}  // namespace verdane
