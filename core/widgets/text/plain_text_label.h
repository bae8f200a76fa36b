#pragma once
// A label for text that comes from the service or from other users (titles,
// names, descriptions, messages): always drawn as plain text, so markup in the
// data shows as the characters it is and never loads an image or a link.
#include <QLabel>

namespace verdane {

class PlainTextLabel : public QLabel {
public:
    explicit PlainTextLabel(QWidget* parent = nullptr);
    explicit PlainTextLabel(const QString& text, QWidget* parent = nullptr);
};

}  // namespace verdane
