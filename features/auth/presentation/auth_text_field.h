#pragma once
// The labelled text input of the sign-in pages: a line edit in the theme's
// input decoration, under an adaptive field label, with an optional view at
// its trailing end.
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

class QValidator;

namespace verdane {

class AppInputDecorator;

enum class AuthKeyboard { plain, phone, number };

struct AuthTextFieldParams {
    QString label;
    QString hint;
    bool obscure = false;
    AuthKeyboard keyboard = AuthKeyboard::plain;
    // The message shown under the field, or none when the text passes.
    std::function<std::optional<QString>(const QString&)> validator;
    std::function<void(const QString&)> onChanged;
    QWidget* trailing = nullptr;
    // Rewrites every edit (for example the invitation-code filter).
    std::function<QString(const QString&)> formatter;
};

class AuthTextField : public QWidget {
    Q_OBJECT
public:
    explicit AuthTextField(AuthTextFieldParams params, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QString text() const { return edit_->text(); }
    void setText(const QString& text) { edit_->setText(text); }
    // Runs the validator and shows its message; true when the text passes.
    bool validate();
    std::optional<QString> errorText() const;

protected:
    // The decoration follows the theme family of the page the field ends up in.
    bool event(QEvent* event) override;

private:
    void decorate();
    AuthTextFieldParams params_;
    QLineEdit* edit_ = nullptr;
    AppInputDecorator* decorator_ = nullptr;
};

// The 11-digit phone number field of registration and password reset, its
// messages in the language of `texts`.
AuthTextField* validatedPhoneField(QWidget* texts, std::function<void(const QString&)> onChanged);

// The password field of registration (`required` false: an empty password
// passes) and password reset (`required` true, asking for the new password):
// at least 6 characters, its messages in the language of `texts`.
AuthTextField* validatedPasswordField(QWidget* texts, QString label, bool required,
                                      std::function<void(const QString&)> onChanged);

}  // namespace verdane
