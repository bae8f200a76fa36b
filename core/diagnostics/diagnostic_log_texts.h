#pragma once
// The diagnostics log's text from the events it keeps: the JSON array of
// their objects, exactly as a whole-array dump gives it. Each event is turned
// into JSON once and its text reused by later writes while the event stays
// in the log, so a write of 400 events serialises only those added since the
// last one. Used from the log's writer thread; safe from any thread.
#include "core/diagnostics/network_diagnostic.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace verdane {

class DiagnosticLogTexts {
public:
    using Event = std::shared_ptr<const NetworkDiagnostic>;

    QByteArray logOf(const QList<Event>& events);

private:
    struct Kept {
        Event event;  // keeps the address that keys the text
        QByteArray text;
    };
    std::mutex mutex_;
    std::unordered_map<const NetworkDiagnostic*, Kept> texts_;
};

// One event's object as compact JSON, invalid UTF-8 replaced.
QByteArray diagnosticEventText(const NetworkDiagnostic& event);

}  // namespace verdane
