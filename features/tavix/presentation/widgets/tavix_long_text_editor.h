#pragma once
// The full-screen editor of a long text answer: the field's label as title, a
// "Done editing" button that closes it, and one multi-line input that starts
// from the field's text, stops at its maxLength and reports every change.
#include "features/tavix/domain/entities/tavix_form_schema.h"

#include <QDialog>

#include <functional>

class QPlainTextEdit;

namespace verdane {

class TavixLongTextEditor : public QDialog {
    Q_OBJECT
public:
    TavixLongTextEditor(TavixFormField field, QString initialText, std::function<void(const QString&)> onChanged,
                        QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return editor_; }

private:
    TavixFormField field_;
    std::function<void(const QString&)> onChanged_;
    QPlainTextEdit* editor_ = nullptr;
};

}  // namespace verdane
