/*
 * Builds the app bar's leading pair in its constructor: a back button that runs the given callback
 * and, when a refresh is given, a refresh button to its right.
 */
#include "core/widgets/refresh/desktop_back_refresh_leading.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace verdane {

DesktopBackRefreshLeading::DesktopBackRefreshLeading(std::function<void()> back, DesktopRefreshButton::Refresh refresh,
                                                     const QString& refreshTooltip, QWidget* parent)
    : QWidget(parent),
      back_(new QToolButton(this)),
      refresh_(refresh ? new DesktopRefreshButton(std::move(refresh), refreshTooltip, this) : nullptr) {
    setObjectName(QStringLiteral("desktop-back-refresh-leading"));
    back_->setObjectName(QStringLiteral("desktop-back-button"));
    back_->setIcon(verdaneGlyphIcon(arrowBackCodePoint, AppTheme::of(this)->scheme.onSurfaceVariant, 24));
    back_->setAutoRaise(true);
    back_->setFixedSize(48, 48);
    connect(back_, &QToolButton::clicked, this, [back = std::move(back)] {
        if (back) {
            back();
        }
    });
    auto* row = new QHBoxLayout(this);
    // The insets and the 48-wide buttons add up to 4 + 48 + 48 + 4 = 104 with a refresh and 4 + 48
    // + 4 = 56 without, which match backLeadingWidth and defaultLeadingWidth of AppRefreshAppBar.
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    row->addWidget(back_);
    if (refresh_) {
        row->addWidget(refresh_);
    }
}

}  // namespace verdane
