/*
 * Builds a grid of label and value widgets from a stored item list and rebuilds it when the width
 * changes. The constructor and the resize handler both go through arrange(), which picks stacked
 * or side-by-side rows from the width and the text scale. The items stay in the widget, so a
 * rebuild needs nothing from the caller.
 */
#include "features/profile/presentation/widgets/profile_info_rows.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/text/plain_text_label.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>

namespace verdane {

// A font sized in points reports a pixel size of -1, so points are converted at 96 dpi: 10.5 pt is
// 14 px, a scale of 1. A 21 px font gives 1.5, and smaller fonts stay at 1.
double profileTextScale(const QWidget* context) {
    QFont font = context ? context->font() : QFont();
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return size > 0 ? std::max(1.0, size / 14.0) : 1.0;
}

ProfileInfoRows::ProfileInfoRows(QList<ProfileInfoItem> items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), grid_(new QGridLayout(this)) {
    setObjectName(QStringLiteral("profile-info-rows"));
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(10);
    arrange();
}

void ProfileInfoRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilding changes the height, so reacting to the width alone keeps a rebuild from setting
    // off another one.
    if (event->size().width() != arrangedWidth_) {
        arrange();
    }
}

void ProfileInfoRows::arrange() {
    arrangedWidth_ = width();
    stacked_ = stackedAt(width(), profileTextScale(this));
    // takeAt() hands over the layout item but not its widget, so both are deleted here; otherwise
    // old rows would stay visible as children.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor secondary = appThemeSecondaryTextColor(this, QColor(0x75, 0x75, 0x75));
    int row = 0;
    for (const ProfileInfoItem& item : items_) {
        auto* label = new QLabel(item.label);
        label->setObjectName(QStringLiteral("profile-info-label-") + item.id);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name()));
        setAppTextStyle(label, AppTextStyle::bodyMedium);
        auto* value = new PlainTextLabel(item.value);
        value->setObjectName(QStringLiteral("profile-info-value-") + item.id);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setAppTextStyle(value, AppTextStyle::bodyMedium);
        if (stacked_) {
            grid_->addWidget(label, row++, 0, 1, 2);
            grid_->addWidget(value, row++, 0, 1, 2);
        } else {
            // Side by side needs a width of at least 280, where 0.38 of it is already 106.4, so
            // the cap of 80 applies.
            label->setFixedWidth(int(labelWidthAt(std::max(width(), 1))));
            grid_->addWidget(label, row, 0, Qt::AlignTop);
            grid_->addWidget(value, row++, 1, Qt::AlignTop);
        }
    }
    grid_->setColumnStretch(1, 1);
}

}  // namespace verdane
