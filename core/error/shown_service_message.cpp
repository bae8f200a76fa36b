/*
 * Shortens a service message above 300 units to 300 plus an ellipsis, or 299 when the cut would
 * split a pair.
 */
#include "core/error/shown_service_message.h"

namespace verdane {

QString shownServiceMessage(const QString& message) {
    if (message.size() <= kShownServiceMessageLength) {
        return message;
    }
    qsizetype cut = kShownServiceMessageLength;
    if (message.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return message.left(cut) + QChar(0x2026);
}

}  // namespace verdane
