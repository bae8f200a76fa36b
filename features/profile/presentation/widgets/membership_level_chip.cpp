/*
 * Shows a membership level as its name on a rounded, coloured background. The level number is the
 * one piece of state: the background colour is looked up again at every paint, while the label's
 * text and colour are set by restyle, which has to run whenever the level or the surrounding theme
 * may have changed.
 */
#include "features/profile/presentation/widgets/membership_level_chip.h"

#include "core/theme/app_theme.h"
#include "features/profile/domain/membership_status.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace verdane {
namespace {

// Undoes the sRGB gamma of a channel in the range 0 to 1, with a linear piece near black;
// luminance weights are valid for linear values alone.
double linearChannel(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& color) {
    return 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF()) +
           0.0722 * linearChannel(color.blueF());
}

}  // namespace

QColor membershipLevelColor(qint64 level) {
    switch (level) {
        case 1:
            return QColor(0x4C, 0xAF, 0x50);
        case 2:
            return QColor(0x21, 0x96, 0xF3);
        case 3:
            return QColor(0x9C, 0x27, 0xB0);
        case 4:
            return QColor(0xFF, 0xD7, 0x00);
        default:
            return QColor(0x9E, 0x9E, 0x9E);
    }
}

QColor membershipLabelColor(const QColor& levelColor, bool classicLight) {
    if (classicLight) {
        return Qt::white;
    }
    const double luminance = relativeLuminance(levelColor);
    // The switch lies at a luminance of about 0.337. Gold, near 0.70, gets black text; purple,
    // near 0.12, gets white.
    return (luminance + 0.05) * (luminance + 0.05) > 0.15 ? QColor(Qt::black) : QColor(Qt::white);
}

MembershipLevelChip::MembershipLevelChip(qint64 level, QWidget* parent)
    : QWidget(parent), level_(level), label_(new QLabel) {
    setObjectName(QStringLiteral("membership-level-chip"));
    label_->setObjectName(QStringLiteral("membership-level-chip-label"));
    QFont font = label_->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Bold);
    label_->setFont(font);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Comes last because it writes to the label and looks up the theme through the chip itself.
    restyle();
}

void MembershipLevelChip::setLevel(qint64 level) {
    level_ = level;
    restyle();
    // The new background is painted by the chip, and restyle touches just the label, so the
    // repaint is requested here.
    update();
}

void MembershipLevelChip::restyle() {
    label_->setText(membershipLevelName(level_));
    const QColor text = membershipLabelColor(membershipLevelColor(level_), isClassicLightTheme(this));
    label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(text.name()));
}

void MembershipLevelChip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        // A new parent can bring another theme, and with it another label colour for the same
        // level.
        restyle();
    }
    QWidget::changeEvent(event);
}

void MembershipLevelChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(membershipLevelColor(level_));
    painter.drawRoundedRect(rect(), 4, 4);
}

}  // namespace verdane
