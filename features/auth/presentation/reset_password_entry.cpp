/*
 * Turns a push button into a list row with an icon, a title and a chevron, and uses it for the
 * entry that opens "/reset-password". The styling is a free function working on an existing
 * button, so the entry can pass itself in and add only its click handler.
 */
#include "features/auth/presentation/reset_password_entry.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/auth/presentation/auth_icons.h"
#include "features/auth/presentation/auth_page_support.h"

#include <QHBoxLayout>
#include <QLabel>

namespace verdane {

// The row must not have a layout yet, as a widget holds only one. The key becomes the object name,
// and the same pointer comes back for chaining.
QPushButton* authSettingsRow(QPushButton* row, char32_t glyph, const QString& title, const QString& key) {
    const auto theme = AppTheme::of(row);
    row->setObjectName(key);
    row->setFlat(true);
    row->setMinimumHeight(56);
    row->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(16);
    auto* leading = new QLabel;
    leading->setPixmap(verdaneGlyphIcon(glyph, theme->scheme.primary, 24).pixmap(24, 24));
    auto* text = new QLabel(title);
    setAppTextStyle(text, AppTextStyle::bodyLarge);
    auto* chevron = new QLabel;
    chevron->setPixmap(verdaneGlyphIcon(auth_icons::chevronRight, theme->scheme.onSurfaceVariant, 24).pixmap(24, 24));
    // The labels cover the button, so they let mouse events through to it; otherwise the clickable
    // area would have gaps.
    for (QLabel* label : {leading, text, chevron}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    layout->addWidget(leading);
    // The stretch gives the title the spare width, which pushes the chevron to the far edge.
    layout->addWidget(text, 1);
    layout->addWidget(chevron);
    return row;
}

ResetPasswordEntry::ResetPasswordEntry(QWidget* parent) : QPushButton(parent) {
    authSettingsRow(this, auth_icons::lockReset, appInlineText(this, "重置密码", "重設密碼", "Reset Password"),
                    QStringLiteral("reset-password-entry"));
    connect(this, &QPushButton::clicked, this, [this] { authPush(this, QStringLiteral("/reset-password")); });
}

}  // namespace verdane
