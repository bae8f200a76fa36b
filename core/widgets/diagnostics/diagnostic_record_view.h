#pragma once
// One event among the technical records of the diagnostics page: when and
// what, its codes and ids as selectable text, and for a failure the button
// that opens its error details.
#include "core/diagnostics/network_diagnostic.h"

#include <QWidget>

#include <memory>

namespace verdane {

class DiagnosticStore;

class DiagnosticRecordView : public QWidget {
    Q_OBJECT
public:
    DiagnosticRecordView(NetworkDiagnostic event, std::shared_ptr<DiagnosticStore> store, QWidget* parent = nullptr);

    const NetworkDiagnostic& record() const { return event_; }
    // The time as the page shows it: compact local date, a space, 24-hour time.
    static QString timeText(const QLocale& locale, const QDateTime& time);
    static QString detailText(const NetworkDiagnostic& event);

private:
    NetworkDiagnostic event_;
    std::shared_ptr<DiagnosticStore> store_;
};

}  // namespace verdane
