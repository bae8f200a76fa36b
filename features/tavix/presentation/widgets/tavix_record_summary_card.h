#pragma once
// The card of one record in a list: a title, an optional subtitle, detail
// texts side by side and a chevron; a tap runs its action. The submission
// card fills it from a course submission.
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QFrame>
#include <QStringList>

#include <functional>

namespace verdane {

class TavixRecordSummaryCard : public QFrame {
    Q_OBJECT
public:
    TavixRecordSummaryCard(QString title, QString subtitle, QStringList details, std::function<void()> onTap,
                           QWidget* parent = nullptr);
    const QStringList& details() const { return details_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QStringList details_;
    std::function<void()> onTap_;
};

// The detail texts of a submission's card: attempt, status, published score, AI feedback.
QStringList tavixSubmissionDetails(const AppLocalizations& texts, const TavixSubmission& submission);

class TavixSubmissionRecordCard : public TavixRecordSummaryCard {
    Q_OBJECT
public:
    TavixSubmissionRecordCard(const TavixSubmission& submission, std::function<void()> onTap, QString subtitle = {},
                              QWidget* parent = nullptr);
};

}  // namespace verdane
