#pragma once
// The commitments tied to an action, in the action detail dialog: each with
// its deadline, creation, completion and promised duration, a progress bar
// with a countdown refreshed every second, and confirmed complete and delete
// buttons that act through the action controller.
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;
class QVBoxLayout;

namespace verdane {

class ActionController;

// The action's own commitments, each replaced by the controller's copy when
// it has one (keeping its place), then the controller's other commitments of
// the action.
QList<domain::CommitmentEntity> actionCommitmentCollection(const domain::ActionEntity& action,
                                                           const QList<domain::CommitmentEntity>& all);
// "0分钟", "1小时30分钟", "1天 30分钟" and their translations.
QString actionCommitmentDuration(const QWidget* context, qint64 minutes);
// The remaining-time text: the status for a settled commitment, else the countdown.
QString actionCommitmentRemaining(const QWidget* context, const domain::CommitmentEntity& commitment,
                                  const QDateTime& now);
// The font size (at most 12) at which every label and value fits one line beside each other in `width`.
double actionCommitmentRowFontSize(const QFont& base, const QStringList& labels, const QStringList& values,
                                   double width);

class ActionCommitmentSection : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    ActionCommitmentSection(std::shared_ptr<ActionController> controller, QList<domain::CommitmentEntity> commitments,
                            Clock clock = {}, std::chrono::milliseconds tick = std::chrono::seconds(1),
                            QWidget* parent = nullptr);
    void setCommitments(QList<domain::CommitmentEntity> commitments);
    const QList<domain::CommitmentEntity>& commitments() const { return commitments_; }
    // Rebuilds the cards for the current time.
    void refresh();

    QCoro::Task<> completeCommitment(QString id, QString content);
    QCoro::Task<> deleteCommitment(QString id, QString content);

private:
    QWidget* buildCard(const domain::CommitmentEntity& commitment, const QDateTime& now);

    std::shared_ptr<ActionController> controller_;
    QList<domain::CommitmentEntity> commitments_;
    Clock clock_;
    QTimer* ticker_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
};

}  // namespace verdane
