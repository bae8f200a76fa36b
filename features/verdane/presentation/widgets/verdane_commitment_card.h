#pragma once
// One commitment as a card: its content, status chip, when it was made and a
// deadline progress bar whose countdown ticks every second while the
// commitment is pending. The card changes no data: completing is the host's
// callback, offered after the user confirms.
#include "core/localization/app_localizations.h"
#include "core/platform/owned_tasks.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QToolButton;

namespace verdane {

// The remaining-time text of a pending commitment: `remaining` is the
// deadline minus now, negative once overdue.
QString commitmentCountdownText(TextLanguage language, std::chrono::milliseconds remaining);
// The status chip's text and the text that stands in for the countdown of a
// commitment that is no longer pending.
QString commitmentStatusText(TextLanguage language, CommitmentStatus status);
QString commitmentSettledText(TextLanguage language, CommitmentStatus status);
// How far from creation to the deadline `now` is, clamped to 0..1; 0 when the
// deadline is not after the creation by at least a millisecond.
double commitmentProgress(const QDateTime& timestamp, const QDateTime& deadline, const QDateTime& now);

class VerdaneCommitmentCard : public QWidget {
    Q_OBJECT
public:
    struct Params {
        domain::CommitmentEntity commitment;
        // Offered (after a confirmation) while the status is pending or unfulfilled.
        std::function<void()> onComplete;
        std::function<void()> onTap;
        // Placed in the bottom row before the complete button; the card takes it over.
        QWidget* trailing = nullptr;
        std::optional<int> maxLines;
        // The wall clock and the countdown's tick; tests pass their own.
        std::function<QDateTime()> clock;
        std::chrono::milliseconds tick{1000};
    };

    explicit VerdaneCommitmentCard(Params params, QWidget* parent = nullptr);

    // New inputs from the host: the countdown keeps running, starts or stops.
    void setCommitment(domain::CommitmentEntity commitment);
    const domain::CommitmentEntity& commitment() const { return params_.commitment; }
    bool countdownRunning() const;
    // What the progress block shows now.
    QString remainingText() const;
    double progress() const;
    QColor remainingColor() const;
    QColor barColor() const;
    bool attached() const;
    QColor accentColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    void rebuild();
    void refresh();
    void syncCountdown();
    void onTick();
    QCoro::Task<> confirmComplete();
    QDateTime now() const;

    Params params_;
    QTimer* countdown_ = nullptr;
    QLabel* content_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* created_ = nullptr;
    QWidget* progressBlock_ = nullptr;
    QLabel* remaining_ = nullptr;
    QWidget* bar_ = nullptr;
    QLabel* noDeadline_ = nullptr;
    QToolButton* complete_ = nullptr;
    bool built_ = false;
    bool rebuildQueued_ = false;
    OwnedTasks tasks_;
};

}  // namespace verdane
