#pragma once
// The views the check-in routes show, built over the app's published container.
#include <QString>
#include <QWidget>

#include <optional>

namespace verdane {

QWidget* checkinsPageView();
QWidget* checkinEditorView(qint64 checkinId);
QWidget* checkinHistoryView();
QWidget* checkinProjectHistoryView(qint64 checkinId, std::optional<QString> name);
// Follows the record's feedback (reads the journal again) when `followFeedback`.
QWidget* checkinRecordView(QString recordId, bool followFeedback);
QWidget* checkinFeedbackTicketsView();

}  // namespace verdane
