#pragma once
// A word-wrapped label that lays its text out once per width. Layouts ask a
// wrapped label for its size hints and its height at a width many times while
// a page is built and shown, and a plain label shapes its whole text again for
// each answer and once more to paint it. This one keeps the text laid out at
// the few widths it was asked for, answers the size questions from those
// lines and paints them, with the same results and the same pixels as a plain
// label with the same settings. What it cannot lay out the same way itself
// (rich or selectable text, mnemonics, tabs, pictures, right-to-left text) it
// leaves to the plain label, remembering only the answers.
#include <QHash>
#include <QLabel>
#include <QMargins>

#include <memory>
#include <optional>
#include <vector>

class QTextLayout;

namespace verdane {

class AppWrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit AppWrappedLabel(const QString& text = {}, QWidget* parent = nullptr);
    ~AppWrappedLabel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Everything a measurement depends on besides the width.
    struct Basis {
        QString text;
        QString font;
        qint64 picture = 0;
        QMargins contents;
        QSize minimum, maximum;
        int margin = 0, indent = 0, frame = 0, alignment = 0, format = 0, interaction = 0;
        bool wrap = false, buddy = false, rightToLeft = false, enabled = false;
        qreal scale = 0, dpi = 0;
        bool operator==(const Basis&) const = default;
    };
    // The text laid out at one line width, lines stacked as the toolkit stacks them.
    struct Lines {
        int width = 0;
        std::unique_ptr<QTextLayout> layout;
        QSize box;      // the whole pixels the lines cover
        qreal narrowest = 0;  // the widest piece that cannot be broken
        // The tallest ascent and descent of its lines: every piece of the text is
        // on one of them, so these are the ascent and descent of the whole text on one line.
        qreal ascent = 0, descent = 0;
    };

    Basis basis() const;
    // Forgets what was measured when the basis changed since.
    void follow() const;
    bool laysOutItself() const;
    const Lines& linesAt(int width) const;
    // The label's size when it is `width` wide (-1: the width it prefers), as a plain label answers it.
    QSize sizeForWidth(int width) const;
    // The label's height at no limit of width, from the lines already laid out where it can.
    int oneLineHeight() const;
    // The extra room around the text: margin and indent, horizontally and vertically.
    QSize textExtra() const;

    mutable Basis measuredFor_;
    mutable std::optional<QSize> sizeHint_, minimumSizeHint_;
    mutable QHash<int, int> heights_;
    mutable std::vector<Lines> lines_;
};

}  // namespace verdane
