/*
 * Paints a whole range of days inside one inner widget instead of creating a widget per day, and
 * finds the day under the mouse by testing the same rectangles it painted. The outer widget holds
 * the counts and the range and answers sizes and colours; the inner grid reads them through a back
 * pointer. Cell indexes count the blank cells before the first day, day indexes do not, so code
 * that moves between them adds or subtracts blanks().
 */
#include "features/practice/presentation/widgets/practice_heatmap.h"

#include "core/localization/app_inline_text.h"
#include "core/messages/feature_message.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "features/practice/domain/practice_schedule_rules.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace verdane {
namespace {

// Poster style takes its scheme from one fixed seed, so its colours do not follow the theme in
// use.
AppColorScheme heatmapScheme(const QWidget* context, bool posterStyle) {
    return posterStyle ? AppColorScheme::fromSeed(0xFF377653, false) : AppTheme::of(context)->scheme;
}

// Linear per channel: t = 0 gives `from` and t = 1 gives `to`. Alpha is set to 1, so a translucent
// input comes out opaque.
QColor heatmapBlend(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t, 1.0);
}

QStringList heatmapWeekdayLabels(const QWidget* context) {
    QStringList labels;
    // Monday comes first because blanks() counts the offset of the first day from Monday; another
    // order would put the days under the wrong names.
    for (const char* day : {"一", "二", "三", "四", "五", "六", "日"}) {
        labels.push_back(appFeatureText(context, QString::fromUtf8(day)));
    }
    return labels;
}

}  // namespace

class PracticeHeatmap::Grid : public QWidget {
public:
    explicit Grid(PracticeHeatmap* owner) : owner_(owner) { setMouseTracking(true); }

    QSize sizeHint() const override { return {owner_->minimumGridWidth(), heightFor(owner_->minimumGridWidth())}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(width); }

    // The width does not matter: row height follows the font alone, so the grid is equally tall at
    // 300 and at 560 pixels.
    int heightFor(int) const {
        // Rounds up to whole weeks: 2 blanks and 31 days give (2 + 31 + 6) / 7 = 5 rows. An empty
        // range starting on a Monday gives 0 rows, hence the max() on the gaps below.
        const int rows = (owner_->blanks() + owner_->days() + 6) / 7;
        const int header = QFontMetrics(appTextFont(this, AppTextStyle::bodySmall)).height();
        return header + 6 + rows * owner_->rowHeight() + std::max(0, rows - 1) * 6;
    }

    // `index` includes the blanks. At a width of 400 a column is (400 - 36) / 7 = 52 wide, so
    // index 9 lands in row 1, column 2, at x = 2 * 58 = 116.
    QRect cellRect(int index) const {
        const double columnWidth = (width() - 6.0 * 6) / 7;
        const int header = QFontMetrics(appTextFont(this, AppTextStyle::bodySmall)).height() + 6;
        const int row = index / 7;
        const int column = index % 7;
        return QRect(int(column * (columnWidth + 6)), header + row * (owner_->rowHeight() + 6), int(columnWidth),
                     owner_->rowHeight());
    }

    // `dayIndex` starts at the first day, without blanks. A date missing from the counts reads as
    // 0.
    QString tooltipFor(int dayIndex) const {
        const qint64 day = owner_->rangeStart_ + qint64(dayIndex) * PracticeScheduleRules::dayMs;
        const QString key = PracticeScheduleRules::dateKey(day);
        return featureMessage(AppLocalizations::of(this), QStringLiteral("{p0} · {p1} 次"),
                              {key, QString::number(owner_->counts_.value(key, 0))});
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppColorScheme scheme = heatmapScheme(this, owner_->posterStyle_);
        const QFont font = appTextFont(this, AppTextStyle::bodySmall);
        painter.setFont(font);
        const QStringList labels = heatmapWeekdayLabels(this);
        // Must stay the same formula as in cellRect(), or the weekday names drift away from their
        // columns.
        const double columnWidth = (width() - 6.0 * 6) / 7;
        const int header = QFontMetrics(font).height();
        painter.setPen(scheme.onSurfaceVariant);
        for (int i = 0; i < 7; ++i) {
            painter.drawText(QRectF(i * (columnWidth + 6), 0, columnWidth, header), Qt::AlignCenter, labels[i]);
        }
        const int blanks = owner_->blanks();
        for (int i = blanks; i < blanks + owner_->days(); ++i) {
            // Whole dayMs steps hit the start of each day because a fixed UTC+8 offset has no
            // daylight-saving jumps.
            const qint64 day = owner_->rangeStart_ + qint64(i - blanks) * PracticeScheduleRules::dayMs;
            const qint64 count = owner_->counts_.value(PracticeScheduleRules::dateKey(day), 0);
            const QRect cell = cellRect(i);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(cell), 8, 8);
            painter.fillPath(shape, owner_->fillFor(count));
            painter.setPen(owner_->textFor(count));
            painter.drawText(cell, Qt::AlignCenter,
                             QString::number(PracticeScheduleRules::businessDate(day).date().day()));
        }
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            const QPoint at = static_cast<QHelpEvent*>(event)->pos();
            // The blanks are left out of the search, so pointing at one, or at a gap between
            // cells, hides the tooltip.
            for (int i = owner_->blanks(); i < owner_->blanks() + owner_->days(); ++i) {
                if (cellRect(i).contains(at)) {
                    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tooltipFor(i - owner_->blanks()),
                                       this);
                    return true;
                }
            }
            QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

private:
    PracticeHeatmap* owner_;
};

PracticeHeatmap::PracticeHeatmap(QMap<QString, qint64> counts, qint64 rangeStart, qint64 rangeEnd, bool posterStyle,
                                 QWidget* parent)
    : QWidget(parent), counts_(std::move(counts)), rangeStart_(rangeStart), rangeEnd_(rangeEnd),
      posterStyle_(posterStyle) {
    setObjectName(QStringLiteral("practice-heatmap"));
    auto* grid = new Grid(this);
    // The scroll area resizes the grid with itself but not below this minimum; that is what makes
    // it scroll instead of squeezing the columns.
    grid->setMinimumWidth(minimumGridWidth());
    grid->setMaximumWidth(560);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAlignment(Qt::AlignHCenter);
    // Hands ownership of the grid to the scroll area.
    scroll_->setWidget(grid);
    // Vertical scroll bars are off, so the area has to be tall enough for all rows.
    scroll_->setMinimumHeight(grid->heightFor(minimumGridWidth()) + 12);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
}

// A part of a day at the end is dropped, and a reversed range counts as 0 days.
int PracticeHeatmap::days() const { return int(std::max<qint64>(0, (rangeEnd_ - rangeStart_) / PracticeScheduleRules::dayMs)); }

// Qt numbers Monday 1 to Sunday 7, so a Wednesday start gives 2.
int PracticeHeatmap::blanks() const { return PracticeScheduleRules::businessDate(rangeStart_).date().dayOfWeek() - 1; }

qint64 PracticeHeatmap::maximum() const {
    // Starting at 1 keeps the division in fillFor() defined when there are no records. The whole
    // map is searched, including dates outside the range.
    qint64 most = 1;
    for (const qint64 count : counts_) {
        most = std::max(most, count);
    }
    return most;
}

QColor PracticeHeatmap::fillFor(qint64 count) const {
    const AppColorScheme scheme = heatmapScheme(this, posterStyle_);
    if (count == 0) {
        return scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
    }
    const QColor low = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    // With a maximum of 4, one record is blended a quarter of the way to primary. With a maximum
    // of 1, it already gets the full colour.
    return heatmapBlend(low, scheme.primary, double(count) / double(maximum()));
}

QColor PracticeHeatmap::textFor(qint64 count) const {
    const AppColorScheme scheme = heatmapScheme(this, posterStyle_);
    // The text colour switches above half of the maximum: with 10, a count of 5 keeps the
    // container text colour and 6 takes onPrimary.
    if (count * 2 > maximum()) {
        return scheme.onPrimary;
    }
    if (count != 0) {
        return scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;
    }
    return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

int PracticeHeatmap::minimumGridWidth() const {
    const QFontMetrics metrics(appTextFont(this, AppTextStyle::bodySmall));
    int widest = 0;
    QStringList texts = heatmapWeekdayLabels(this);
    texts << QStringLiteral("28") << QStringLiteral("30") << QStringLiteral("31");
    for (const QString& text : texts) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    // The 36 is the six gaps of 6 between columns; 12 is added to the widest text. A widest text
    // of 18 gives 30 * 7 + 36 = 246.
    return (widest + 12) * 7 + 36;
}

int PracticeHeatmap::rowHeight() const {
    // Large fonts raise the row: a text height of 30 gives 46 instead of 44.
    return std::max(44, QFontMetrics(appTextFont(this, AppTextStyle::bodySmall)).height() + 16);
}

}  // namespace verdane
