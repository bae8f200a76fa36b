#pragma once
// The list row that opens the password-reset page over the current page.
#include <QPushButton>

namespace verdane {

class ResetPasswordEntry : public QPushButton {
    Q_OBJECT
public:
    explicit ResetPasswordEntry(QWidget* parent = nullptr);
};

// A settings row: leading glyph, title, trailing chevron.
QPushButton* authSettingsRow(QPushButton* row, char32_t glyph, const QString& title, const QString& key);

}  // namespace verdane
