/*
 * Measures and paints the summary of a record: a title, an optional subtitle and a line of details
 * beside a chevron. The face holds the texts and does the measuring and drawing, and two users
 * share it: a card widget that keeps one picture of itself, and a row painter that keeps several
 * for a list and draws them through the list's painter. Both compare size, pixel ratio and the
 * colours from look() before they reuse a picture, so a theme change needs no separate signal. The
 * submission card only turns a submission into these texts.
 */
#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"

#include "core/localization/app_localizations.h"
#include "core/theme/app_theme.h"
#include "features/tavix/domain/tavix_texts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>

#include <algorithm>
#include <array>

namespace verdane {
namespace {

// Looks at the current published grade first and then through the timeline. An AI grade that was
// later replaced still counts, because SUPERSEDED is accepted beside PUBLISHED; an AI grade in
// another status does not.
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
    // The QPointer turns null when its style is destroyed, so a later style at the same address is
    // not mistaken for the old one. A null pixmap is read again on the next call.
    static QPointer<QStyle> readFrom;
    static QPixmap chevron;
    if (readFrom != style || chevron.isNull()) {
        readFrom = style;
        chevron = style->standardIcon(QStyle::SP_ArrowRight).pixmap(20, 20);
    }
    return chevron;
}

}  // namespace

namespace {

// Measuring and painting both use these values, so a gap changed here moves the size hint and the
// drawing together. A gap written directly into only one of them would let text run out of its
// row.
constexpr int kCardPaddingX = 16;
constexpr int kCardPaddingY = 12;
constexpr int kLineGap = 4;
constexpr int kDetailGap = 12;
constexpr int kChevronSize = 20;
constexpr int kChevronGap = 8;
constexpr int kSubtitleWidth = 480;

}  // namespace

TavixRecordSummaryFace::TavixRecordSummaryFace(QString title, QString subtitle, QStringList details)
    : title_(std::move(title)), subtitle_(std::move(subtitle)), details_(std::move(details)) {}

// Takes widths and heights from the font alone, so the result stays valid until the font or the
// texts change. The title is measured in the demi-bold font it is painted with, as its advance
// differs from the plain one.
TavixRecordSummaryFace::Metrics TavixRecordSummaryFace::measure(const QFont& font) const {
    Metrics measured;
    measured.titleFont = font;
    measured.titleFont.setWeight(QFont::DemiBold);
    const QFontMetrics titleMetrics(measured.titleFont);
    measured.titleHeight = titleMetrics.height();
    measured.titleWidth = titleMetrics.horizontalAdvance(title_);
    const QFontMetrics plain(font);
    measured.lineHeight = plain.height();
    for (const QString& detail : details_) {
        measured.detailsWidth += plain.horizontalAdvance(detail);
    }
    // Gaps lie only between details: three details add 24, one adds none. The max keeps an empty
    // list from adding -12.
    measured.detailsWidth += kDetailGap * std::max<int>(0, int(details_.size()) - 1);
    return measured;
}

QSize TavixRecordSummaryFace::sizeHint(const Metrics& m) const {
    int textHeight = m.titleHeight;
    if (!subtitle_.isEmpty()) {
        textHeight += kLineGap + m.lineHeight;
    }
    if (!details_.isEmpty()) {
        textHeight += kLineGap + m.lineHeight;
    }
    const int width = std::max(m.titleWidth, m.detailsWidth);
    return {2 * kCardPaddingX + width + kChevronGap + kChevronSize,
            2 * kCardPaddingY + std::max(textHeight, kChevronSize)};
}

// The colours paint() draws with, used as part of the key for kept pictures. A further scheme
// colour used in paint() has to be added here too, or pictures in the old colour stay in use after
// a theme change. The fill falls back in the same way as in picture().
std::array<QRgb, 4> TavixRecordSummaryFace::look(const AppColorScheme& scheme) {
    const QColor fill = scheme.surfaceContainerLowest.isValid() ? scheme.surfaceContainerLowest : scheme.surface;
    return {scheme.outlineVariant.rgba(), fill.rgba(), scheme.onSurface.rgba(), scheme.onSurfaceVariant.rgba()};
}

QPixmap TavixRecordSummaryFace::picture(const QSize& size, qreal ratio, const QFont& font, const Metrics& metrics,
                                        const QWidget* look) const {
    const AppColorScheme& scheme = AppTheme::of(look)->scheme;
    const QColor fill = scheme.surfaceContainerLowest.isValid() ? scheme.surfaceContainerLowest : scheme.surface;
    // The pixmap is allocated in device pixels, 600 by 176 for a 300 by 88 card at ratio 2.
    // Setting the ratio before the painter opens lets paint() work in logical coordinates
    // throughout.
    QPixmap picture((QSizeF(size) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(painter, size, font, metrics, scheme, fill, look->style());
    return picture;
}

void TavixRecordSummaryFace::paint(QPainter& painter, const QSize& size, const QFont& font, const Metrics& m,
                                   const AppColorScheme& scheme, const QColor& fill, QStyle* style) const {
    const int width = size.width();
    const int height = size.height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(fill);
    // The half pixel inset keeps the 1 wide border inside the picture; on the bare edge half of
    // the stroke would be clipped.
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const int chevronX = width - kCardPaddingX - kChevronSize;
    painter.drawPixmap(chevronX, (height - kChevronSize) / 2, tavixSummaryChevron(style));
    // At a width of 300 the chevron starts at 264 and the text gets 264 - 8 - 16 = 240. On a very
    // narrow card the max stops this at 0.
    const int textWidth = std::max(0, chevronX - kChevronGap - kCardPaddingX);
    // Spare height is split evenly: a card 100 high whose hint is 88 starts its text at 12 + 6 =
    // 18.
    int y = kCardPaddingY + (height - sizeHint(m).height()) / 2;
    painter.setFont(m.titleFont);
    painter.setPen(scheme.onSurface);
    const QFontMetrics titleMetrics(m.titleFont);
    painter.drawText(QRect(kCardPaddingX, y, textWidth, m.titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title_, Qt::ElideRight, textWidth));
    y += m.titleHeight;
    // Only the font changes here; the subtitle keeps the title's pen, and the fainter colour is
    // set just for the details.
    painter.setFont(font);
    const QFontMetrics plain(font);
    if (!subtitle_.isEmpty()) {
        y += kLineGap;
        painter.drawText(QRect(kCardPaddingX, y, textWidth, m.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         plain.elidedText(subtitle_, Qt::ElideRight, std::min(kSubtitleWidth, textWidth)));
        y += m.lineHeight;
    }
    if (!details_.isEmpty()) {
        y += kLineGap;
        painter.setPen(scheme.onSurfaceVariant);
        int x = kCardPaddingX;
        for (const QString& detail : details_) {
            // Each detail gets what its predecessors left. With 240 for text and a first detail
            // 100 wide, x moves to 16 + 100 + 12 = 128 and the next has 128 left. The detail that
            // does not fit is elided, and those with no room at all are skipped.
            const int room = kCardPaddingX + textWidth - x;
            if (room <= 0) {
                break;
            }
            const QString shown = plain.elidedText(detail, Qt::ElideRight, room);
            painter.drawText(QRect(x, y, room, m.lineHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += plain.horizontalAdvance(shown) + kDetailGap;
        }
    }
}

TavixRecordSummaryCard::TavixRecordSummaryCard(QString title, QString subtitle, QStringList details,
                                               std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), face_(std::move(title), std::move(subtitle), std::move(details)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("tavix-record-summary-card"));
    setCursor(Qt::PointingHandCursor);
    // The fixed vertical policy holds the card at its hinted height, while the width follows the
    // layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The texts are painted rather than held in labels, so a screen reader can only get them
    // through this name.
    QStringList spoken{face_.title()};
    if (!face_.subtitle().isEmpty()) {
        spoken.append(face_.subtitle());
    }
    spoken.append(face_.details());
    setAccessibleName(spoken.join(QStringLiteral(", ")));
}

// Measured on first use and then kept, since layouts ask for size hints often; changeEvent drops
// it when the font changes.
const TavixRecordSummaryFace::Metrics& TavixRecordSummaryCard::metrics() const {
    if (!metrics_) {
        metrics_ = face_.measure(font());
    }
    return *metrics_;
}

QSize TavixRecordSummaryCard::sizeHint() const { return face_.sizeHint(metrics()); }

QSize TavixRecordSummaryCard::minimumSizeHint() const {
    // The width leaves out all text, 32 + 8 + 20 = 60, so a layout may shrink the card and the
    // texts are elided. The height does not give way.
    return {2 * kCardPaddingX + kChevronGap + kChevronSize, sizeHint().height()};
}

void TavixRecordSummaryCard::changeEvent(QEvent* event) {
    // A new font changes the heights, so the measures go and the layout is told to ask again. A
    // new style affects only the chevron, so the picture alone is dropped. Colours need no case
    // here because paintEvent compares them.
    if (event->type() == QEvent::FontChange) {
        metrics_.reset();
        picture_ = QPixmap();
        updateGeometry();
    } else if (event->type() == QEvent::StyleChange) {
        picture_ = QPixmap();
    }
    QFrame::changeEvent(event);
}

void TavixRecordSummaryCard::mouseReleaseEvent(QMouseEvent* event) {
    // The tap counts on release and only inside the card, so dragging off before letting go
    // cancels it. The action may be empty.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        onTap_();
    }
    QFrame::mouseReleaseEvent(event);
}

void TavixRecordSummaryCard::paintEvent(QPaintEvent*) {
    const std::array<QRgb, 4> look = TavixRecordSummaryFace::look(AppTheme::of(this)->scheme);
    const qreal ratio = devicePixelRatioF();
    // A list repaints a card on every scroll step while it is in view: the card
    // is drawn once into a picture of its size and look, and that is shown.
    if (picture_.isNull() || picture_.deviceIndependentSize() != QSizeF(size()) || picture_.devicePixelRatio() != ratio ||
        pictureLook_ != look) {
        picture_ = face_.picture(size(), ratio, font(), metrics(), this);
        pictureLook_ = look;
    }
    QPainter(this).drawPixmap(0, 0, picture_);
}

// Gives the height for a row in the list's font; paint() measures with the same font, so a row of
// this height fits its text.
int TavixRecordSummaryRows::height(const TavixRecordSummaryFace& face, const QWidget* list) {
    return face.sizeHint(face.measure(list->font())).height();
}

void TavixRecordSummaryRows::paint(QPainter& painter, const TavixRecordSummaryFace& face, const QRect& rect,
                                   const QWidget* list) {
    const std::array<QRgb, 4> look = TavixRecordSummaryFace::look(AppTheme::of(list)->scheme);
    // The ratio comes from the device being painted on, which may differ from the list's own; the
    // list is the fallback when the painter has no device.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : list->devicePixelRatioF();
    const QFont& font = list->font();
    // The row's position is not part of the key, so a scrolled row finds its picture again and
    // rows with equal faces share one.
    const auto shown = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& picture) {
        return picture.face == face && picture.pixmap.deviceIndependentSize() == QSizeF(rect.size()) &&
               picture.pixmap.devicePixelRatio() == ratio && picture.look == look && picture.font == font;
    });
    if (shown == pictures_.end()) {
        // The list runs from least to most recently used, so the front is dropped when it is full.
        // A hit is rotated to the end: A B C becomes B C A after A is used, and the next drop
        // takes B. Both branches leave the wanted picture at the back, where the draw below reads
        // it.
        if (int(pictures_.size()) >= capacity_) {
            pictures_.erase(pictures_.begin());
        }
        pictures_.push_back({face, face.picture(rect.size(), ratio, font, face.measure(font), list), font, look});
    } else {
        std::rotate(shown, shown + 1, pictures_.end());
    }
    painter.drawPixmap(rect.topLeft(), pictures_.back().pixmap);
}

QStringList tavixSubmissionDetails(const AppLocalizations& texts, const TavixSubmission& submission) {
    QStringList details{
        texts.pick(QStringLiteral("第 %1 次"), QStringLiteral("第 %1 次"), QStringLiteral("Attempt %1")).arg(submission.attemptNo),
        tavixSubmissionStatusText(texts, submission.status)};
    // Both the grade and its score may be absent, and the entry is then left out. The test is for
    // presence, so a score of 0 is still listed.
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

// The submission time serves as the title. Localizations are looked up through the parent because
// these arguments are evaluated before the base widget exists.
TavixSubmissionRecordCard::TavixSubmissionRecordCard(const TavixSubmission& submission, std::function<void()> onTap,
                                                     QString subtitle, QWidget* parent)
    : TavixRecordSummaryCard(formatTavixDateTime(AppLocalizations::of(parent), submission.submittedAt),
                             std::move(subtitle), tavixSubmissionDetails(AppLocalizations::of(parent), submission),
                             std::move(onTap), parent) {}

}  // namespace verdane
