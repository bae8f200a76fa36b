/*
 * Shows a row of occurrence buttons that is rebuilt when the widget gets a new width. The
 * constructor measures the header and the "+N" button once and builds the lasting parts;
 * resizeEvent hands a changed width to fit, which asks fitPracticeScheduleStrip how many tiles go
 * in and then creates them. A tile click calls params_.open directly, while the "+N" button goes
 * through showAll, whose dialog yields an id that openChosen looks up in the same list. With no
 * occurrences the constructor stops before layout_ exists, and resizeEvent then leaves the strip
 * empty.
 */
#include "features/practice/presentation/widgets/practice_schedule_strip.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/practice/domain/practice_home_rules.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/widgets/practice_page_parts.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

namespace verdane {
namespace {

// Suffix for the object names of the strip, its "+N" button and its dialog, so a missed strip and
// a next strip on one page can be told apart.
QString stripKind(bool missed) { return missed ? QStringLiteral("missed") : QStringLiteral("next"); }

// Returns the badge without a parent; the layout it is added to takes it into its widget.
QWidget* stripStepNumber(qint64 number, const QColor& accent) {
    auto* badge = new QLabel(QString::number(number));
    badge->setObjectName(QStringLiteral("practice-step-number"));
    badge->setAlignment(Qt::AlignCenter);
    setAppTextStyle(badge, AppTextStyle::labelSmall);
    QColor fill = accent;
    fill.setAlphaF(0.14);
    // The fill is the accent at 14 percent opacity, so it is written with HexArgb: plain name()
    // drops the alpha and would give a solid badge in the colour of its own text.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; font-weight: bold; padding: 1px 4px;")
                             .arg(accent.name(), fill.name(QColor::HexArgb)));
    return badge;
}

}  // namespace

PracticeScheduleStrip::PracticeScheduleStrip(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("practice-schedule-strip-") + stripKind(params_.missed));
    // Leaves layout_, header_ and tiles_ null; resizeEvent tests layout_ before it calls fit,
    // which uses them unchecked.
    if (params_.occurrences.empty()) {
        setFixedSize(0, 0);
        return;
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    const auto theme = AppTheme::of(this);
    const QColor accent = params_.missed ? theme->scheme.tertiary : theme->scheme.primary;
    scale_ = std::max(1.0, AppMediaData::of(this).effectiveTextScale());
    // Widths are measured for the larger of the strip's own count and alignmentCount, so strips
    // with different counts can reserve the same room. With 3 occurrences and an alignmentCount of
    // 12, the texts measured are "12 items" and "+12".
    const int widest = std::max<int>(int(params_.occurrences.size()), params_.alignmentCount);
    const auto countText = [&texts](int n) {
        return QString::number(n) + texts.pick(QStringLiteral(" 项"), QStringLiteral(" 項"), QStringLiteral(" items"));
    };
    const QFontMetricsF labelMetrics(appTextFont(this, AppTextStyle::labelMedium));
    const QFontMetricsF smallMetrics(appTextFont(this, AppTextStyle::labelSmall));
    const QFontMetricsF largeMetrics(appTextFont(this, AppTextStyle::labelLarge));
    double widestHeader = smallMetrics.horizontalAdvance(countText(widest));
    // Both the missed and the next wording are measured, whichever this strip shows, so the header
    // width does not depend on the kind unless params_.label is wider still. The factor 1.08
    // leaves room for the bold that the style sheet below adds and labelMetrics does not know of.
    for (const QString& text : {params_.label, appInlineText(this, "待补记", "待補記", "Missed"),
                                appInlineText(this, "接下来", "接下來", "Next")}) {
        widestHeader = std::max(widestHeader, labelMetrics.horizontalAdvance(text) * 1.08);
    }
    headerWidth_ = 12 + widestHeader;
    // The button is the text plus 20, but at least 44: a "+12" measuring 22 gives 42 and is raised
    // to 44, one measuring 30 gives 50.
    moreWidth_ = std::max(44.0, largeMetrics.horizontalAdvance(QStringLiteral("+") + QString::number(widest)) + 20);

    header_ = new QWidget;
    header_->setFixedWidth(int(std::ceil(headerWidth_)));
    auto* headerColumn = new QVBoxLayout(header_);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(2);
    auto* label = practiceLabel(params_.label, AppTextStyle::labelMedium, QStringLiteral("practice-strip-label"));
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(accent.name()));
    headerColumn->addWidget(label);
    headerColumn->addWidget(practiceColouredLabel(this, countText(int(params_.occurrences.size())), false));
    // An empty holder that fit fills and clears; the header beside it stays as built here.
    // visible_ and hidden_ remain 0 until the first resize has run fit.
    tiles_ = new QWidget;
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    layout_->addWidget(header_);
    layout_->addWidget(tiles_, 1);
    // Must match tileHeight in fit. The floor of 48 holds up to a scale of 1.2; at 1.5 the height
    // is 60.
    setMinimumHeight(int(std::max(48.0, 40 * scale_)));
}

// Used for tooltips, accessible names and the dialog rows, so an occurrence without a scheduled
// time still gets a readable text there.
QString PracticeScheduleStrip::fullTime(const PracticeOccurrence& occurrence) const {
    const std::optional<qint64> at = occurrence.scheduledAt();
    return at ? practiceTime(AppLocalizations::of(this), *at)
              : appInlineText(this, "暂无法读取计划时间", "暫無法讀取計畫時間", "Scheduled time is unavailable");
}

void PracticeScheduleStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // fittedWidth_ starts at -1, so the first resize fits the strip; later ones that change just
    // the height keep the existing tiles.
    if (layout_ && event->size().width() != fittedWidth_) {
        fit(event->size().width());
    }
}

// Replaces all tiles for the given width. The loop below indexes occurrences and tileWidths up to
// fitted.visible without a check, so the fit result must stay within both.
void PracticeScheduleStrip::fit(int width) {
    fittedWidth_ = width;
    const int widest = std::max<int>(int(params_.occurrences.size()), params_.alignmentCount);
    const PracticeStripFit fitted = fitPracticeScheduleStrip({.width = double(width),
                                                              .headerWidth = headerWidth_,
                                                              .moreWidth = moreWidth_,
                                                              .scale = scale_,
                                                              .count = int(params_.occurrences.size()),
                                                              .widestCount = widest});
    visible_ = fitted.visible;
    hidden_ = fitted.hidden;
    // When stacked, the header sits above the tiles instead of to their left, with a gap of 6
    // instead of 8.
    layout_->setDirection(fitted.stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout_->setSpacing(fitted.stacked ? 6 : 8);
    // A widget holds one layout at a time, so the old one has to go before the new row can be
    // installed. Deleting a layout does not delete the widgets it arranged; the loop below removes
    // those.
    delete tiles_->layout();
    // Direct children are enough, since badges and labels go with their tile. Hiding takes effect
    // at once, while deleteLater waits for the event loop, so a tile still inside its own click
    // signal is not destroyed under it.
    for (QWidget* child : tiles_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    auto* row = new QHBoxLayout(tiles_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const AppLocalizations texts = AppLocalizations::of(this);
    const auto theme = AppTheme::of(this);
    const QColor accent = params_.missed ? theme->scheme.tertiary : theme->scheme.primary;
    const int tileHeight = int(std::max(48.0, 40 * scale_));
    for (int k = 0; k < fitted.visible; ++k) {
        const PracticeOccurrence& occurrence = params_.occurrences[size_t(k)];
        // An occurrence without a step number is numbered by its place: the third tile shows 3.
        // showAll uses the same fallback, so both views agree.
        const qint64 step = occurrence.stepNo().value_or(k + 1);
        const QString title = practiceOccurrenceTitle(texts, occurrence);
        auto* tile = new QPushButton;
        tile->setObjectName(QStringLiteral("practice-home-occurrence-") + occurrence.id());
        // Cutting off the fraction keeps the tiles within the fitted widths: 118.7 becomes 118.
        tile->setFixedSize(int(fitted.tileWidths[size_t(k)]), tileHeight);
        // Carries the full title and time, because the visible title may be elided and tiles after
        // the first show no time.
        const QString accessible =
            params_.label + QStringLiteral(" · ") + QString::number(step) + QStringLiteral(". ") + title +
            QStringLiteral(" · ") + fullTime(occurrence);
        tile->setAccessibleName(accessible);
        tile->setToolTip(accessible);
        const bool emphasised = k == 0;
        // The first tile gets a 12 percent tint of the accent and an accent border; the others use
        // the neutral surface and outline colours.
        QColor fill = emphasised ? accent : theme->scheme.surfaceContainerLow;
        if (emphasised) {
            fill.setAlphaF(0.12);
        }
        tile->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 12px; background: %2; "
                                           "text-align: left; padding: 0 8px; }")
                                .arg((emphasised ? accent : theme->scheme.outlineVariant).name(), fill.name(QColor::HexArgb)));
        auto* inner = new QHBoxLayout(tile);
        inner->setContentsMargins(6, 4, 6, 4);
        inner->setSpacing(4);
        QWidget* badge = stripStepNumber(step, accent);
        // The badge and labels lie on top of the button, so they let the mouse through and a click
        // on them counts as a click on the tile.
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        inner->addWidget(badge, 0, Qt::AlignVCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(0);
        // The 40 covers the side margins of 12, the spacing of 4 and 24 for the badge: in a tile
        // 140 wide, the title is cut at 100.
        auto* name = new QLabel(QFontMetrics(font()).elidedText(title, Qt::ElideRight, tile->width() - 40));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(name);
        if (k == 0) {
            // The first tile can still end up with a title alone, when no short time comes back
            // for its occurrence.
            if (const std::optional<QString> time = practiceStripShortTime(texts, occurrence, params_.now)) {
                auto* subtitle = new QLabel(*time);
                subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
                setAppTextStyle(subtitle, AppTextStyle::labelSmall);
                subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.onSurfaceVariant.name()));
                lines->addWidget(subtitle);
            }
        }
        inner->addLayout(lines, 1);
        const PracticeOccurrence chosen = occurrence;
        connect(tile, &QPushButton::clicked, this, [this, chosen] { params_.open(chosen); });
        row->addWidget(tile);
    }
    if (fitted.hidden > 0) {
        auto* more = new QPushButton(QStringLiteral("+") + QString::number(fitted.hidden));
        more->setObjectName(QStringLiteral("practice-schedule-more-") + stripKind(params_.missed));
        more->setFixedSize(int(std::ceil(moreWidth_)), tileHeight);
        more->setToolTip(appInlineText(this, "查看全部安排", "查看全部安排", "View full schedule"));
        const QString n = QString::number(fitted.hidden);
        more->setAccessibleName(texts.pick(QStringLiteral("还有 ") + n + QStringLiteral(" 项，查看全部安排"),
                                           QStringLiteral("還有 ") + n + QStringLiteral(" 項，查看全部安排"),
                                           n + QStringLiteral(" more; view full schedule")));
        more->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-radius: 12px; }").arg(accent.name()));
        connect(more, &QPushButton::clicked, this, [this] { showAll(); });
        row->addWidget(more);
    }
    // Takes up the leftover width, so the fixed-size tiles stay packed at the start of the row.
    row->addStretch(1);
}

// Copies the ids and texts of the whole list into values first, so the rows are built without
// reading params_. The dialog hands back the id of the chosen row, and openChosen turns it into an
// occurrence again.
void PracticeScheduleStrip::showAll() {
    const AppLocalizations texts = AppLocalizations::of(this);
    const auto theme = AppTheme::of(this);
    const QColor accent = params_.missed ? theme->scheme.tertiary : theme->scheme.primary;
    struct Row {
        QString id, title, time;
        qint64 step;
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < params_.occurrences.size(); ++i) {
        const PracticeOccurrence& occurrence = params_.occurrences[i];
        rows.push_back({occurrence.id(), practiceOccurrenceTitle(texts, occurrence), fullTime(occurrence),
                        occurrence.stepNo().value_or(qint64(i) + 1)});
    }
    const QString title = params_.label;
    const QString count = QString::number(rows.size()) +
                          texts.pick(QStringLiteral(" 项"), QStringLiteral(" 項"), QStringLiteral(" items"));
    const QString ok = appInlineText(this, "确定", "確定", "OK");
    const QString key = QStringLiteral("practice-schedule-list-") + stripKind(params_.missed);
    QWidget* look = this;
    // Allows 80 per row up to 55 percent of the window height, and the content is never lower than
    // 80. In a window 1000 high, 3 rows give 240, while 12 rows would need 960 and are held to
    // 550, where the list scrolls.
    const int height = std::min(int(rows.size()) * 80, int((window() ? window()->height() : 600) * 0.55));
    auto choosing = showAppAnchoredDialog(this, [look, rows, title, count, ok, key, accent, height] {
        auto* content = new QWidget;
        content->setFixedSize(440, std::max(height, 80));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(practiceColouredLabel(look, count, false));
        auto* list = new QWidget;
        auto* items = new QVBoxLayout(list);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(0);
        for (const Row& row : rows) {
            auto* choice = new QPushButton;
            choice->setObjectName(QStringLiteral("practice-schedule-choice-") + row.id);
            choice->setFlat(true);
            choice->setMinimumHeight(56);
            auto* line = new QHBoxLayout(choice);
            QWidget* badge = stripStepNumber(row.step, accent);
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(badge);
            auto* texts = new QLabel(row.title + QLatin1Char('\n') + row.time);
            texts->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(texts, 1);
            const QString id = row.id;
            // The id becomes the dialog's result, which openChosen is waiting for; the OK button
            // closes the dialog without passing one.
            QObject::connect(choice, &QPushButton::clicked, choice, [choice, id] { closeAppDialog(choice, id); });
            items->addWidget(choice);
        }
        // Keeps a short list at the top instead of spreading its rows over the scroll area.
        items->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
        auto* done = practiceTextButton(ok, QStringLiteral("practice-schedule-ok"));
        auto* dialog =
            new AppAdaptiveAlertDialog({.title = title, .content = content, .actions = {done}, .maxWidth = 560}, look);
        dialog->setObjectName(key);
        QObject::connect(done, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        return dialog;
    });
    // A QCoro coroutine goes on running after its Task object is dropped, so openChosen keeps
    // waiting for the pick once showAll has returned.
    auto opening = openChosen(QPointer<PracticeScheduleStrip>(this), std::move(choosing));
    Q_UNUSED(opening);
}

// Static with a QPointer, because the strip may be destroyed while the dialog is open; nothing of
// it may be touched after co_await until self has been tested.
QCoro::Task<> PracticeScheduleStrip::openChosen(QPointer<PracticeScheduleStrip> self,
                                               QCoro::Task<std::optional<QVariant>> choosing) {
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    if (!self || !chosen) {
        co_return;
    }
    // The first occurrence with the chosen id is opened, and an id that matches none opens
    // nothing. Returning right after open matters: the callback may remove the strip, and the loop
    // must not read its list again.
    for (const PracticeOccurrence& occurrence : self->params_.occurrences) {
        if (occurrence.id() == chosen->toString()) {
            self->params_.open(occurrence);
            co_return;
        }
    }
}

}  // namespace verdane
