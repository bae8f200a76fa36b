/*
 * A label that shows its text literally: the format is fixed before any text is set.
 */
#include "core/widgets/text/plain_text_label.h"

namespace verdane {

PlainTextLabel::PlainTextLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

PlainTextLabel::PlainTextLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

}  // namespace verdane
