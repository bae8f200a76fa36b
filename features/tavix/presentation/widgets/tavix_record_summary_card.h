#pragma once
// The card of one record in a list: a title, an optional subtitle, detail
// texts side by side and a chevron; a tap runs its action. The submission
// card fills it from a course submission. The card paints its texts itself:
// lists build cards as they scroll, and a child label per text costs each
// card a style-sheet polish and a layout.
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QPainter;

namespace verdane {

struct AppColorScheme;

class TavixRecordSummaryCard : public QFrame {
    Q_OBJECT
public:
    TavixRecordSummaryCard(QString title, QString subtitle, QStringList details, std::function<void()> onTap,
                           QWidget* parent = nullptr);
    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    const QStringList& details() const { return details_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The fonts and line heights the card is measured and painted with, read
    // again only after a font change.
    struct Metrics {
        QFont titleFont;
        int titleHeight = 0;
        int titleWidth = 0;
        int lineHeight = 0;
        int detailsWidth = 0;
    };
    const Metrics& metrics() const;
    void paintCard(QPainter& painter, const AppColorScheme& scheme, const QColor& fill) const;

    QString title_;
    QString subtitle_;
    QStringList details_;
    std::function<void()> onTap_;
    mutable std::optional<Metrics> metrics_;
    // The card as last painted, and the colours it was painted in.
    QPixmap picture_;
    std::array<QRgb, 4> pictureLook_{};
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
