/*
 * A row-wide button whose layout holds the labels and empty boxes, while the glyphs are painted by
 * the tile itself. The constructor decides once, from whether there is a callback, if the row is
 * clickable with a chevron or disabled without one. sync() colours the labels from the theme and
 * runs again when the tile is shown or its scope changes.
 */
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/controls/settings_action_tile.h"

#include "core/widgets/ripples/app_ink_ripple.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A fixed box that the tile paints a glyph into.
QWidget* glyphSlot(int size) {
    // The box only reserves room in the layout. It lets the mouse through so that a press on the
    // glyph reaches the tile.
    auto* slot = new QWidget;
    slot->setFixedSize(size, size);
    slot->setAttribute(Qt::WA_TransparentForMouseEvents);
    return slot;
}

}  // namespace

SettingsActionTile::SettingsActionTile(VerdaneIcon icon, QString title, std::optional<QString> subtitle,
                                       std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent),
      icon_(icon),
      title_(new QLabel(title)),
      onTap_(std::move(onTap)),
      ripple_(new AppInkRipple(this)) {
    setObjectName(QStringLiteral("settings-action-tile"));
    setAccessibleName(title);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(0);
    // The 16 px margins and this 24 px slot fix where paintEvent() draws the icon, at (16, 16).
    // Changing one means changing the other.
    row->addWidget(glyphSlot(24), 0, Qt::AlignTop);
    row->addSpacing(14);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    title_->setWordWrap(true);
    setAppTextStyle(title_, AppTextStyle::titleMedium);
    column->addWidget(title_);
    if (subtitle) {
        subtitle_ = new QLabel(*subtitle);
        subtitle_->setWordWrap(true);
        setAppTextStyle(subtitle_, AppTextStyle::bodyMedium);
        column->addSpacing(6);
        column->addWidget(subtitle_);
    }
    row->addLayout(column, 1);
    if (onTap_) {
        row->addSpacing(8);
        row->addWidget(glyphSlot(22), 0, Qt::AlignTop);
        setCursor(Qt::PointingHandCursor);
        // Needs no check for an empty callback, because the connection is made only when there is
        // one.
        connect(this, &QAbstractButton::clicked, this, [this] { onTap_(); });
    } else {
        ripple_->setInteractive(false);
        setEnabled(false);
        setFocusPolicy(Qt::NoFocus);
    }
    // Presses on the text have to land on the tile, or only the gaps between labels would be
    // clickable. The subtitle is null when none was given.
    for (QLabel* label : {title_, subtitle_}) {
        if (label)
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    sync();
}

QSize SettingsActionTile::sizeHint() const { return layout()->sizeHint(); }

bool SettingsActionTile::event(QEvent* event) {
    // A tile can be built before it has a parent, so the theme found in the constructor may not be
    // the one it is shown under.
    if (event->type() == QEvent::Show || event->type() == AppScopeChangedEvent::eventType()) {
        sync();
    }
    return QAbstractButton::event(event);
}

void SettingsActionTile::sync() {
    const AppColorScheme& s = AppTheme::of(this)->scheme;
    // An inert tile keeps its normal colours: it is not a disabled control.
    setAppLabelColor(title_, s.onSurface);
    if (subtitle_) {
        setAppLabelColor(subtitle_, s.onSurfaceVariant);
    }
}

void SettingsActionTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    ripple_->paint(p, theme->cornerShape(rect(), 16), {.focused = hasFocus(), .hovered = underMouse()});
    paintVerdaneIcon(p, QRectF(16, 16, 24, 24), icon_, 24, theme->scheme.primary);
    if (onTap_) {
        // Mirrors the right margin and the 22 px slot: in a tile 400 px wide the chevron starts at
        // x = 362.
        paintVerdaneIcon(p, QRectF(width() - 16 - 22, 16, 22, 22), {chevronRightCodePoint}, 22,
                         theme->scheme.onSurfaceVariant);
    }
}

}  // namespace verdane
