/*
 * Builds a push button that looks like a menu row, with a glyph and a title over an optional
 * subtitle. Its face is made of labels and not button text, so the accessible name and the mouse
 * handling are set by hand.
 */
#include "features/main_scaffold/presentation/menu_entry_row.h"

#include "core/theme/app_typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace verdane {

QPushButton* menuEntryRow(const QString& title, const QString& subtitle, VerdaneIcon icon, const QColor& iconColor,
                          std::function<void()> tap) {
    auto* button = new QPushButton;
    button->setAccessibleName(title);
    button->setMinimumHeight(subtitle.isEmpty() ? 56 : 64);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(16);
    auto* glyph = new QLabel(icon.text());
    glyph->setFont(verdaneIconFont(24));
    // An invalid colour leaves the glyph in the inherited one.
    if (iconColor.isValid()) {
        glyph->setStyleSheet(QStringLiteral("color: %1;").arg(iconColor.name(QColor::HexArgb)));
    }
    row->addWidget(glyph);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title);
    setAppTextStyle(titleLabel, AppTextStyle::bodyLarge);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle);
        sub->setProperty("textRole", QStringLiteral("secondary"));
        QFont font = sub->font();
        font.setPixelSize(12);
        sub->setFont(font);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    // Must follow addLayout(), which makes the text labels children of the button; before that
    // they would not be found here.
    for (QLabel* label : button->findChildren<QLabel*>()) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0; border-radius: 0; }"));
    // An empty action leaves the click unconnected, so a caller can attach its own.
    if (tap) {
        QObject::connect(button, &QPushButton::clicked, button, std::move(tap));
    }
    return button;
}

}  // namespace verdane
