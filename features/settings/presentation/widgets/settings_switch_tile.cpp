/*
 * Lays out the texts and the switch as child widgets and paints the hover shape, icon and chevron
 * itself, in the margins that the constructor leaves free. A press on the row either calls onOpen
 * or clicks the switch, whose changeRequested signal is passed on to onChanged. The tile sets the
 * switch's state only in its constructor, so a later value has to be set through toggle() or by
 * making a new tile.
 */
#include "features/settings/presentation/widgets/settings_switch_tile.h"

#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace verdane {

SettingsSwitchTile::SettingsSwitchTile(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), switch_(new AppSwitch) {
    // The plain key belongs to the switch: with the key "sound" the switch is "sound" and the row
    // "sound-row".
    setObjectName(params_.key.isEmpty() ? QStringLiteral("settings-switch-tile") : params_.key + QStringLiteral("-row"));
    // Repaints the row when the pointer enters or leaves, which the hover shape in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);
    if (params_.onOpen) {
        setCursor(Qt::PointingHandCursor);
    }
    auto* row = new QHBoxLayout(this);
    // The margins must match the rectangles in paintEvent: 54 is 16 before the icon, its 24 and a
    // gap of 14; 44 is a gap of 6, the chevron's 22 and 16 after it.
    row->setContentsMargins(params_.icon ? 54 : 16, 12, params_.onOpen ? 44 : 16, 12);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(params_.title);
    title->setObjectName(QStringLiteral("settings-switch-title"));
    title->setWordWrap(true);
    setAppTextStyle(title, AppTextStyle::titleMedium);
    texts->addWidget(title);
    if (params_.subtitle) {
        auto* subtitle = new QLabel(*params_.subtitle);
        subtitle->setObjectName(QStringLiteral("settings-switch-subtitle"));
        subtitle->setWordWrap(true);
        setAppTextStyle(subtitle, AppTextStyle::bodyMedium);
        setAppSecondaryText(subtitle);
        texts->addWidget(subtitle);
    }
    for (QLabel* label : findChildren<QLabel*>()) {
        // Presses on the text then go to the row itself.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    row->addLayout(texts, 1);
    switch_->setObjectName(params_.key);
    switch_->setAccessibleName(params_.title);
    switch_->setChecked(params_.on);
    switch_->setEnabled(bool(params_.onChanged));
    connect(switch_, &AppSwitch::changeRequested, this, [this](bool on) {
        if (params_.onChanged) {
            params_.onChanged(on);
        }
    });
    row->addWidget(switch_, 0, Qt::AlignVCenter);
}

void SettingsSwitchTile::mouseReleaseEvent(QMouseEvent* event) {
    // The row keeps getting the mouse until the button is let go, so a release outside it counts
    // as a cancelled press.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    // With onOpen set, the row opens its page and only a press on the switch itself asks for the
    // other value. Otherwise the click goes through the switch, so both ways end in the same
    // signal.
    if (params_.onOpen) {
        params_.onOpen();
    } else if (switch_->isEnabled()) {
        switch_->click();
    }
}

void SettingsSwitchTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    // Highlighted only where a press would do something.
    if (underMouse() && (params_.onOpen || switch_->isEnabled())) {
        p.fillPath(theme->cornerShape(rect(), 16), theme->hoverColor);
    }
    if (params_.icon) {
        paintVerdaneIcon(p, QRectF(16, (height() - 24) / 2.0, 24, 24), *params_.icon, 24, theme->scheme.primary);
    }
    if (params_.onOpen) {
        paintVerdaneIcon(p, QRectF(width() - 16 - 22, (height() - 22) / 2.0, 22, 22), {chevronRightCodePoint}, 22,
                         theme->scheme.onSurfaceVariant);
    }
}

}  // namespace verdane
