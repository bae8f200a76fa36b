#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"

#include "core/localization/app_localizations.h"
#include "core/theme/app_theme.h"
#include "features/tavix/domain/tavix_texts.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace verdane {
namespace {

bool tavixHasAiFeedback(const TavixSubmission& submission) {
    if (submission.currentPublishedGrade && submission.currentPublishedGrade->source == u"AI") {
        return true;
    }
    return std::any_of(submission.gradeTimeline.begin(), submission.gradeTimeline.end(), [](const TavixGrade& grade) {
        return grade.source == u"AI" && (grade.status == u"PUBLISHED" || grade.status == u"SUPERSEDED");
    });
}

}  // namespace

namespace {

// The chevron of every card, read once per style: a list builds cards as it
// scrolls, and each read of the style's icon decodes its image afresh.
QPixmap tavixSummaryChevron(QStyle* style) {
    static QPointer<QStyle> readFrom;
    static QPixmap chevron;
    if (readFrom != style || chevron.isNull()) {
        readFrom = style;
        chevron = style->standardIcon(QStyle::SP_ArrowRight).pixmap(20, 20);
    }
    return chevron;
}

}  // namespace

TavixRecordSummaryCard::TavixRecordSummaryCard(QString title, QString subtitle, QStringList details,
                                               std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), details_(std::move(details)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("tavix-record-summary-card"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    column->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto* line = new QLabel(subtitle, this);
        line->setText(line->fontMetrics().elidedText(subtitle, Qt::ElideRight, 480));
        column->addWidget(line);
    }
    if (!details_.isEmpty()) {
        auto* detailRow = new QHBoxLayout;
        detailRow->setSpacing(12);
        for (const QString& detail : details_) {
            auto* text = new QLabel(detail, this);
            tavixSetColourRole(text, "muted");
            detailRow->addWidget(text);
        }
        detailRow->addStretch();
        column->addLayout(detailRow);
    }
    row->addLayout(column, 1);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(tavixSummaryChevron(style()));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
}

void TavixRecordSummaryCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        onTap_();
    }
    QFrame::mouseReleaseEvent(event);
}

void TavixRecordSummaryCard::showEvent(QShowEvent* event) {
    tavixApplyThemeColours(this);
    QFrame::showEvent(event);
}

void TavixRecordSummaryCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(scheme.surfaceContainerLowest.isValid() ? scheme.surfaceContainerLowest : scheme.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

QStringList tavixSubmissionDetails(const AppLocalizations& texts, const TavixSubmission& submission) {
    QStringList details{
        texts.pick(QStringLiteral("第 %1 次"), QStringLiteral("第 %1 次"), QStringLiteral("Attempt %1")).arg(submission.attemptNo),
        tavixSubmissionStatusText(texts, submission.status)};
    if (submission.currentPublishedGrade && submission.currentPublishedGrade->score) {
        details.append(texts.pick(QStringLiteral("得分："), QStringLiteral("得分："), QStringLiteral("Score: ")) +
                       tavixScoreText(*submission.currentPublishedGrade->score));
    }
    if (tavixHasAiFeedback(submission)) {
        details.append(texts.pick(QStringLiteral("AI 反馈：已完成"), QStringLiteral("AI 回饋：已完成"),
                                  QStringLiteral("AI feedback: Completed")));
    }
    return details;
}

TavixSubmissionRecordCard::TavixSubmissionRecordCard(const TavixSubmission& submission, std::function<void()> onTap,
                                                     QString subtitle, QWidget* parent)
    : TavixRecordSummaryCard(formatTavixDateTime(AppLocalizations::of(parent), submission.submittedAt),
                             std::move(subtitle), tavixSubmissionDetails(AppLocalizations::of(parent), submission),
                             std::move(onTap), parent) {}

}  // namespace verdane
