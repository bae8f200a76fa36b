/*
 * Tells from a failure's code alone whether the service turned the request down, by looking the
 * code up in a fixed set.
 */
#include "core/network/ai_stream/ai_stream_event.h"

#include <QSet>

namespace verdane {

bool courseChatDefinitelyRejected(const std::optional<QString>& code) {
    static const QSet<QString> refused{
        QStringLiteral("COURSE_CHAT_QUOTE_EXPIRED"),         QStringLiteral("COURSE_CHAT_CONFIGURATION_CHANGED"),
        QStringLiteral("COURSE_CHAT_CONVERSATION_CHANGED"),  QStringLiteral("COURSE_CHAT_FEE_CONFIRMATION_MISMATCH"),
        QStringLiteral("COURSE_CHAT_NOT_FOUND"),             QStringLiteral("COURSE_CHAT_NOT_OPEN"),
        QStringLiteral("COURSE_CHAT_CLOSED"),                QStringLiteral("COURSE_CHAT_ENROLLMENT_REQUIRED"),
        QStringLiteral("COURSE_CHAT_UNAVAILABLE"),           QStringLiteral("COURSE_CHAT_VIP_REQUIRED"),
        QStringLiteral("COURSE_CHAT_MODEL_UNAVAILABLE"),     QStringLiteral("COURSE_CHAT_CONVERSATION_ARCHIVED"),
        QStringLiteral("COURSE_CHAT_GENERATING"),            QStringLiteral("COURSE_CHAT_INPUT_REJECTED"),
        QStringLiteral("COURSE_CHAT_ROUND_LIMIT"),           QStringLiteral("AI_CHAT_INPUT_TOO_LONG"),
        QStringLiteral("AI_CHAT_CONTEXT_LIMIT"),             QStringLiteral("COURSE_CHAT_REQUEST_INVALID"),
    };
    // The match is exact and case-sensitive. A missing code gives false, and so does one outside
    // the set, such as "500". False therefore means only that the code does not prove a refusal,
    // not that the request ran.
    return code && refused.contains(*code);
}

}  // namespace verdane
