/*
 * Builds a labelled line edit whose look, formatting and checks come from the parameter struct it
 * is created with. The constructor nests the edit in a decorator, an optional row and a field
 * label, then wires two signals: user edits go through the formatter, and text changes reach the
 * change callback. The error message has no member of its own; it lives in the decorator's
 * decoration, so a restyle must carry it over. The two factory functions return parentless fields
 * with ready-made validators, which run when validate() is called, not on typing.
 */
#include "features/auth/presentation/auth_text_field.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"

#include <QEvent>
#include <QHBoxLayout>

namespace verdane {

AuthTextField::AuthTextField(AuthTextFieldParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), edit_(new QLineEdit) {
    edit_->setEchoMode(params_.obscure ? QLineEdit::Password : QLineEdit::Normal);
    // Hints steer on-screen keyboards; they do not filter hardware typing or pasted text, so a
    // length rule still needs a validator.
    if (params_.keyboard != AuthKeyboard::plain) {
        edit_->setInputMethodHints(params_.keyboard == AuthKeyboard::phone ? Qt::ImhDialableCharactersOnly
                                                                           : Qt::ImhDigitsOnly);
    }
    QFont font = edit_->font();
    font.setPixelSize(16);
    edit_->setFont(font);
    edit_->setMinimumHeight(44);

    AppInputDecoration decoration;
    decoration.labelText = params_.label;
    decoration.hintText = params_.hint;
    // Provisional when the field has no parent yet: event() resolves the decoration again once the
    // field is placed in a page.
    decorator_ = new AppInputDecorator(edit_, appAdaptiveInputDecoration(this, decoration));
    QWidget* input = decorator_;
    if (params_.trailing) {
        input = new QWidget;
        auto* row = new QHBoxLayout(input);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(decorator_, 1);
        row->addWidget(params_.trailing, 0, Qt::AlignTop);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppAdaptiveFieldLabel(params_.label, input));

    // textEdited fires for user edits and not for setText(), so the write-back below cannot
    // re-enter this handler, and text set from code skips the formatter.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (params_.formatter) {
            const QString formatted = params_.formatter(text);
            // setText() moves the cursor to the end and clears the undo history, so text the
            // formatter leaves unchanged is not written back; otherwise typing in the middle would
            // throw the cursor to the end.
            if (formatted != text) {
                edit_->setText(formatted);
                edit_->setCursorPosition(int(formatted.size()));
            }
        }
    });
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (params_.onChanged) {
            params_.onChanged(text);
        }
    });
}

bool AuthTextField::event(QEvent* event) {
    // ParentChange reaches the reparented widget itself, not its descendants. Show covers the case
    // where an ancestor was moved into another page after this field was built.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        decorate();
    }
    return QWidget::event(event);
}

void AuthTextField::decorate() {
    AppInputDecoration decoration;
    decoration.labelText = params_.label;
    decoration.hintText = params_.hint;
    // The decoration is rebuilt from the parameters, which hold no error, so without this line a
    // visible message would vanish on the next show.
    decoration.errorText = decorator_->decoration().errorText;
    decorator_->setDecoration(appAdaptiveInputDecoration(this, decoration));
}

std::optional<QString> AuthTextField::errorText() const { return decorator_->decoration().errorText; }

bool AuthTextField::validate() {
    // Without a validator any text passes. An empty result also overwrites the old message, so a
    // corrected field loses its error on the next call.
    const std::optional<QString> message = params_.validator ? params_.validator(edit_->text()) : std::nullopt;
    AppInputDecoration decoration = decorator_->decoration();
    decoration.errorText = message;
    decorator_->setDecoration(decoration);
    return !message;
}

AuthTextField* validatedPhoneField(QWidget* texts, std::function<void(const QString&)> onChanged) {
    return new AuthTextField({.label = appInlineText(texts, "手机号", "手機號碼", "Phone Number"),
                              .keyboard = AuthKeyboard::phone,
                              .validator = [texts](const QString& text) -> std::optional<QString> {
                                  // `texts` is captured as a plain pointer and read at each failed
                                  // check, so it must outlive the field's use.
                                  if (text.isEmpty()) {
                                      return appInlineText(texts, "请输入手机号", "請輸入手機號碼",
                                                           "Please enter your phone number");
                                  }
                                  if (text.size() != 11) {
                                      return appInlineText(texts, "请输入有效的手机号", "請輸入有效的手機號碼",
                                                           "Please enter a valid phone number");
                                  }
                                  return std::nullopt;
                              },
                              .onChanged = std::move(onChanged)});
}

AuthTextField* validatedPasswordField(QWidget* texts, QString label, bool required,
                                      std::function<void(const QString&)> onChanged) {
    return new AuthTextField({.label = std::move(label),
                              .obscure = true,
                              .validator = [texts, required](const QString& text) -> std::optional<QString> {
                                  // Decides the empty case before the length rule: with `required`
                                  // false, "" passes while "12345" still fails and "123456"
                                  // passes.
                                  if (text.isEmpty()) {
                                      // The explicit optional gives both branches a common type; a
                                      // bare QString and std::nullopt have none.
                                      return required
                                                 ? std::optional(appInlineText(texts, "请输入新密码", "請輸入新密碼",
                                                                               "Please enter a new password"))
                                                 : std::nullopt;
                                  }
                                  if (text.size() < 6) {
                                      return appInlineText(texts, "密码长度至少6位", "密碼長度至少6位",
                                                           "Password must be at least 6 characters");
                                  }
                                  return std::nullopt;
                              },
                              .onChanged = std::move(onChanged)});
}

}  // namespace verdane
