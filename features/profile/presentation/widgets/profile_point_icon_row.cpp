/*
 * Positions two buttons by hand around the centre of a fixed-height row, because a layout would
 * not let them overlap. The constructor sets the fixed sizes first and then calls place(), which
 * depends on them and runs again on each resize.
 */
#include "features/profile/presentation/widgets/profile_point_icon_row.h"

#include <QLabel>
#include <QRegion>
#include <QToolButton>

namespace verdane {

ProfilePointIconRow::ProfilePointIconRow(const QString& label, const QIcon& icon, const QIcon& helpIcon,
                                         const QString& description, QWidget* parent)
    : QWidget(parent), icon_(new QToolButton(this)), help_(new QToolButton(this)), helpIcon_(new QLabel(help_)) {
    setObjectName(QStringLiteral("profile-point-icon-row-") + label);
    setFixedHeight(kHeight);
    icon_->setObjectName(QStringLiteral("profile-point-icon-") + label);
    icon_->setAutoRaise(true);
    icon_->setIcon(icon);
    icon_->setIconSize(QSize(32, 32));
    icon_->setFixedSize(48, 48);
    // The mask limits both painting and clicks to the circle, so the square's corners do not
    // react.
    icon_->setMask(QRegion(0, 0, 48, 48, QRegion::Ellipse));
    help_->setObjectName(QStringLiteral("profile-point-help-") + label);
    help_->setAutoRaise(true);
    help_->setToolTip(description);
    help_->setAccessibleName(description);
    help_->setFixedSize(40, 40);
    helpIcon_->setObjectName(QStringLiteral("profile-point-help-icon-") + label);
    // The label covers the middle of the help button; without this it would receive the clicks
    // meant for the button.
    helpIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    helpIcon_->setPixmap(helpIcon.pixmap(18, 18));
    helpIcon_->setFixedSize(18, 18);
    helpIcon_->move((help_->width() - 18) / 2, (help_->height() - 18) / 2);
    // Where the two buttons overlap, the upper one gets the click, so help must be on top.
    help_->raise();
    place();
}

void ProfilePointIconRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ProfilePointIconRow::place() {
    const QPoint centre(width() / 2, height() / 2);
    icon_->move(centre - QPoint(icon_->width() / 2, icon_->height() / 2));
    // In a row 200 wide the centre is (100, 24), the help centre (130, 16) and its top left corner
    // (110, -4).
    help_->move(centre + kHelpOffset - QPoint(help_->width() / 2, help_->height() / 2));
}

}  // namespace verdane
