/*
 * Builds one card per metric once and then only redistributes those cards over rows as the column
 * count changes. Resizes, scope changes and a new parent all lead through columnsFor() to
 * arrange(), which recolours the cards every time but rebuilds the rows only for a different
 * count. The cards outlive the rows that hold them, so they have to be taken out before the rows
 * are deleted.
 */
#include "features/practice/presentation/widgets/practice_metrics_grid.h"

#include "core/layout/adaptive_layout.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace verdane {

namespace {

// Large text: a 14-point font grows past 25 points.
bool practiceLargeText(double textScale) { return textScale > 25.0 / 14.0; }

QWidget* practiceMetricContent(const QString& value, const QString& label) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* valueText = new QLabel(value);
    valueText->setObjectName(QStringLiteral("practice-metric-value"));
    valueText->setWordWrap(true);
    setAppTextStyle(valueText, AppTextStyle::headlineMedium, {.weight = 600});
    auto* labelText = new QLabel(label);
    labelText->setObjectName(QStringLiteral("practice-metric-label"));
    labelText->setWordWrap(true);
    setAppTextStyle(labelText, AppTextStyle::bodyMedium);
    column->addWidget(valueText);
    column->addWidget(labelText);
    // The stretch takes up spare height, so value and caption stay at the top when the row makes
    // the card taller than its text.
    column->addStretch(1);
    return content;
}

}  // namespace

PracticeMetricsGrid::PracticeMetricsGrid(Metrics metrics, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("practice-metrics-grid"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
    for (int i = 0; i < metrics.size(); ++i) {
        PracticeCardSurface::Params look;
        look.tint = AppTheme::of(this)->scheme.primary;
        auto* card = new PracticeCardSurface(practiceMetricContent(metrics[i].first, metrics[i].second), look);
        card->setObjectName(QStringLiteral("practice-metric-%1").arg(i));
        cards_.append(card);
    }
    // columns_ is still 0 here and columnsFor() returns at least 1, so this first call builds the
    // rows.
    arrange(columnsFor(width(), AppMediaData::of(this).effectiveTextScale()));
}

// At normal text size 700 gives 4 columns, 699 gives 2 and 259 gives 1. With large text (a scale
// above about 1.79) 4 is never reached: 400 and wider gives 2, 399 gives 1.
int PracticeMetricsGrid::columnsFor(double width, double textScale) {
    const bool large = practiceLargeText(textScale);
    if (width >= 700 && !large) {
        return 4;
    }
    if (width < 260 || (large && width < 400)) {
        return 1;
    }
    return 2;
}

// The colours are set before the early return, since a theme change usually leaves the column
// count as it was.
void PracticeMetricsGrid::arrange(int columns) {
    const QColor primary = AppTheme::of(this)->scheme.primary;
    for (PracticeCardSurface* card : cards_) {
        card->setTint(primary);
        if (auto* value = card->findChild<QLabel*>(QStringLiteral("practice-metric-value"))) {
            value->setStyleSheet(QStringLiteral("color: %1;").arg(primary.name(QColor::HexArgb)));
        }
    }
    if (columns == columns_) {
        return;
    }
    columns_ = columns;
    // A card is a child of its row, and deleting the row would delete it too. Moving the cards
    // back to the grid first keeps them alive.
    for (PracticeCardSurface* card : cards_) {
        card->setParent(this);
    }
    qDeleteAll(rows_);
    rows_.clear();
    // Five cards in four columns start rows at 0 and 4; the second row holds one card and three
    // empty cells.
    for (int start = 0; start < cards_.size(); start += columns) {
        auto* row = new QWidget;
        auto* cells = new AppEqualHeightRow(spacing, row);
        for (int column = 0; column < columns; ++column) {
            const int index = start + column;
            // The last row is filled up with empty cells so its cards keep the common width.
            cells->addWidget(index < cards_.size() ? static_cast<QWidget*>(cards_[index]) : new QWidget);
        }
        layout_->addWidget(row);
        rows_.append(row);
    }
    // setParent() hides a widget, so the moved cards have to be shown again.
    for (PracticeCardSurface* card : cards_) {
        card->show();
    }
    updateGeometry();
}

void PracticeMetricsGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(columnsFor(event->size().width(), AppMediaData::of(this).effectiveTextScale()));
}

bool PracticeMetricsGrid::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Tint and text scale are looked up through this widget and can change without a resize, so
    // the arrangement is worked out again here.
    if (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::ParentChange) {
        arrange(columnsFor(width(), AppMediaData::of(this).effectiveTextScale()));
    }
    return handled;
}

}  // namespace verdane
