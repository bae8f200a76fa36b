/*
 * Builds the log as one JSON array under a lock, taking each event's text from the map left by the
 * previous call and serialising only events not found there.
 */
#include "core/diagnostics/diagnostic_log_texts.h"

namespace verdane {

QByteArray diagnosticEventText(const NetworkDiagnostic& event) {
    return event.toJsonText();
}

QByteArray DiagnosticLogTexts::logOf(const QList<Event>& events) {
    std::lock_guard lock(mutex_);
    std::unordered_map<const NetworkDiagnostic*, Kept> kept;
    kept.reserve(std::size_t(events.size()));
    QList<QByteArray> parts;
    parts.reserve(events.size());
    // Two brackets plus a comma per event, so one byte spare for a non-empty list.
    qsizetype length = 2;
    for (const Event& event : events) {
        const auto known = texts_.find(event.get());
        QByteArray text = known != texts_.end() ? known->second.text : diagnosticEventText(*event);
        length += text.size() + 1;
        parts.append(text);
        kept.insert_or_assign(event.get(), Kept{event, std::move(text)});
    }
    // Replacing the map releases events that left the list.
    texts_ = std::move(kept);
    QByteArray log;
    log.reserve(length);
    log += '[';
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            log += ',';
        }
        log += parts[i];
    }
    log += ']';
    return log;
}

}  // namespace verdane
