#pragma once
// "修改本地承诺": edits a commitment still waiting in the offline queue: its
// content, its deadline (a date, then a time) and, when it belongs to an
// action, whether it becomes independent of it. The dialog closes with the
// request body of the edited commitment as JSON text, or with nothing. The
// creation time, the id and every other field of the queued body stay as they were.
#include "features/offline_records/domain/pending_commitment.h"

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace verdane {

struct OfflineOperation;

// The form of the dialog, with its two buttons.
class PendingCommitmentEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxContentLength = 30;

    PendingCommitmentEditor(const OfflineOperation& operation, const QWidget* context, QWidget* parent = nullptr);

    QPlainTextEdit* contentField() const { return content_; }
    QPushButton* deadlineButton() const { return deadlineButton_; }
    // Null when the commitment has no action.
    QCheckBox* independentBox() const { return independent_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }
    const QDateTime& deadline() const { return deadline_; }
    void setDeadline(QDateTime deadline);

    // The edited body, or nothing (and what is wrong shown) when it may not be saved.
    std::optional<PendingCommitment> editedPayload();
    // The date picker, then the time picker, from the deadline row.
    QCoro::Task<> pickDeadline();

private:
    void limitContent();

    PendingCommitment payload_;
    qint64 createdAtMs_ = 0;
    QDateTime deadline_;
    QPlainTextEdit* content_ = nullptr;
    QLabel* contentError_ = nullptr;
    QPushButton* deadlineButton_ = nullptr;
    QCheckBox* independent_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};

// Shows the editor over `context`; the edited body when saved, nothing when cancelled.
QCoro::Task<std::optional<PendingCommitment>> showPendingCommitmentEditor(QWidget* context, OfflineOperation operation);

}  // namespace verdane
