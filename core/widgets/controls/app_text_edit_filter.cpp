#include "core/widgets/controls/app_text_edit_filter.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QValidator>

namespace verdane {
namespace {

// A line edit asks its validator about every edit. A refused edit is
// answered with the text before it, so it is taken back even when that text
// itself breaks the rule (the toolkit would let any edit of such a text pass).
class AppTextEditFilterValidator : public QValidator {
public:
    AppTextEditFilterValidator(QLineEdit* field, AppTextEditFilter filter)
        : QValidator(field), filter_(std::move(filter)), previous_(field->text()), cursor_(field->cursorPosition()) {
        connect(field, &QLineEdit::textChanged, this, [this, field] {
            previous_ = field->text();
            cursor_ = field->cursorPosition();
        });
        connect(field, &QLineEdit::cursorPositionChanged, this, [this, field](int, int position) {
            if (field->text() == previous_) {
                cursor_ = position;
            }
        });
    }
    State validate(QString& input, int& position) const override {
        if (input != previous_ && !filter_(input)) {
            input = previous_;
            position = qBound(0, cursor_, int(previous_.size()));
        }
        return Acceptable;
    }

private:
    AppTextEditFilter filter_;
    QString previous_;
    int cursor_;
};

// A plain text edit has no validator: the edit is taken back right after it
// happened, before the text change reaches the field's other listeners.
class AppPlainTextEditFilter : public QObject {
public:
    AppPlainTextEditFilter(QPlainTextEdit* field, AppTextEditFilter filter)
        : QObject(field),
          field_(field),
          filter_(std::move(filter)),
          accepted_(field->toPlainText()),
          cursor_(field->textCursor().position()) {
        connect(field, &QPlainTextEdit::textChanged, this, [this] { check(); });
        connect(field, &QPlainTextEdit::cursorPositionChanged, this, [this] {
            if (field_->toPlainText() == accepted_) {
                cursor_ = field_->textCursor().position();
            }
        });
    }

private:
    void check() {
        const QString text = field_->toPlainText();
        if (text == accepted_) {
            return;
        }
        if (filter_(text)) {
            accepted_ = text;
            cursor_ = field_->textCursor().position();
            return;
        }
        const QSignalBlocker blocker(field_);
        field_->setPlainText(accepted_);
        QTextCursor cursor = field_->textCursor();
        cursor.setPosition(qBound(0, cursor_, int(accepted_.size())));
        field_->setTextCursor(cursor);
    }

    QPointer<QPlainTextEdit> field_;
    AppTextEditFilter filter_;
    QString accepted_;
    int cursor_;
};

}  // namespace

void setAppTextEditFilter(QLineEdit* field, AppTextEditFilter filter) {
    field->setValidator(new AppTextEditFilterValidator(field, std::move(filter)));
}

void setAppTextEditFilter(QPlainTextEdit* field, AppTextEditFilter filter) {
    new AppPlainTextEditFilter(field, std::move(filter));
}

}  // namespace verdane
