#pragma once
// A word-wrapped label that remembers its measurements. Layouts ask a wrapped
// label for its size hints and its height at a width many times while a page
// is built and shown, and a plain label lays its whole text out again for each
// answer. This one lays it out once per text, font, frame and width, and
// answers as a plain label with the same settings does.
#include <QHash>
#include <QLabel>
#include <QMargins>

#include <optional>

namespace verdane {

class AppWrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit AppWrappedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    // Everything a measurement depends on besides the width.
    struct Basis {
        QString text;
        QString font;
        qint64 picture = 0;
        QMargins contents;
        int margin = 0, indent = 0, frame = 0, alignment = 0, format = 0;
        bool wrap = false;
        qreal scale = 0, dpi = 0;
        bool operator==(const Basis&) const = default;
    };
    Basis basis() const;
    // Forgets what was measured when the basis changed since.
    void follow() const;

    mutable Basis measuredFor_;
    mutable std::optional<QSize> sizeHint_, minimumSizeHint_;
    mutable QHash<int, int> heights_;
};

}  // namespace verdane
