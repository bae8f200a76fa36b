/*
 * Builds a dialog around one plain text input and passes its text on while the user types. Each
 * change runs through a handler that first enforces the field's limit and then calls onChanged_,
 * so the caller already has the latest text when the dialog closes and needs nothing from its
 * result. The initial text is set before that handler is connected, so opening the dialog reports
 * nothing.
 */
#include "features/tavix/presentation/widgets/tavix_long_text_editor.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

TavixLongTextEditor::TavixLongTextEditor(TavixFormField field, QString initialText,
                                         std::function<void(const QString&)> onChanged, QWidget* parent)
    : QDialog(parent), field_(std::move(field)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("tavix-long-text-editor"));
    // The members are read from here on, since the field and onChanged parameters were moved from
    // in the initializer list.
    setWindowTitle(field_.label);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, tavixFormBackground(parent ? parent : this));
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new PlainTextLabel(field_.label, this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() + 3);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    bar->addWidget(title, 1);
    auto* done = new QPushButton(appInlineText(parent, "完成编辑", "完成編輯", "Done editing"), this);
    done->setObjectName(QStringLiteral("tavix-long-text-done"));
    done->setFlat(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bar->addWidget(done);
    layout->addLayout(bar);
    editor_ = new QPlainTextEdit(initialText, this);
    editor_->setObjectName(QStringLiteral("tavix-long-text-input"));
    editor_->setPlaceholderText(appInlineText(parent, "写下你的想法…", "寫下你的想法…", "Write your thoughts…"));
    tavixMarkInput(editor_);
    tavixApplyThemeColours(this);
    editor_->setMaximumWidth(800);
    layout->addWidget(editor_, 1, Qt::AlignHCenter);
    // maxLength is optional: a field without it gets no counter here and no cut in the handler
    // below.
    if (field_.constraints.maxLength) {
        auto* counter = new QLabel(this);
        counter->setObjectName(QStringLiteral("tavix-long-text-counter"));
        layout->addWidget(counter, 0, Qt::AlignRight);
        const auto count = [this, counter] {
            counter->setText(QStringLiteral("%1/%2").arg(tavixCodePointCount(editor_->toPlainText())).arg(*field_.constraints.maxLength));
        };
        count();
        connect(editor_, &QPlainTextEdit::textChanged, counter, count);
    }
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        QString text = editor_->toPlainText();
        // Length is measured in code points, not in QString units: a letter followed by an emoji
        // outside the basic plane counts as 2, though QString::size() gives 3. Cutting the UCS-4
        // form therefore cannot split a surrogate pair. With a limit of 5, "abcdefg" becomes
        // "abcde"; the end is dropped even if the new text went in earlier.
        if (field_.constraints.maxLength && tavixCodePointCount(text) > *field_.constraints.maxLength) {
            // Input stops at the limit: the text is cut back to maxLength code points.
            const QList<uint> points = text.toUcs4();
            text = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                                     qsizetype(*field_.constraints.maxLength));
            // Without the blocker setPlainText would emit textChanged and enter this handler
            // again, reporting the cut text twice. Replacing the text also puts the cursor at the
            // start, so it is moved back to the end.
            const QSignalBlocker blocker(editor_);
            editor_->setPlainText(text);
            editor_->moveCursor(QTextCursor::End);
        }
        if (onChanged_) {
            onChanged_(text);
        }
    });
    editor_->setFocus();
    editor_->moveCursor(QTextCursor::End);
    // Takes the size of the window the parent sits in, so the dialog covers it; without a parent
    // it falls back to 900 by 700.
    resize(parent && parent->window() ? parent->window()->size() : QSize(900, 700));
}

}  // namespace verdane
