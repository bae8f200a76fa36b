#pragma once
// The markdown style sheet derived from the current theme preset.
#include "core/theme/app_typography.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QFont>

#include <array>
#include <optional>

class QPainter;
class QPointF;
class QTextDocument;
class QWidget;

namespace verdane {

// What one kind of markdown text sets over the renderer's own look; every
// absent value keeps the renderer's.
struct AppMarkdownTextStyle {
    std::optional<QFont> font;
    std::optional<QString> fontFamily;
    std::optional<QColor> color;
    std::optional<QColor> background;
    std::optional<QColor> decorationColor;  // underline
    std::optional<double> lineHeight;       // a multiple of the font size

    bool operator==(const AppMarkdownTextStyle&) const = default;
};

// The app's text style `style` (as the media data above `context` scales it)
// at the given line height.
AppMarkdownTextStyle appMarkdownTextStyle(const QWidget* context, AppTextStyle style,
                                          std::optional<double> lineHeight = {});

// Inner spacing and decoration of block quotes and code blocks.
struct AppMarkdownBoxStyle {
    double paddingH = 8, paddingV = 8;
    QColor fill;   // invalid: no fill
    QColor frame;  // the outline's colour; invalid: no outline
    double radius = 0;
    bool continuousCorners = false;  // superellipse corners
    QColor leftBorder;               // a bar along the left side; invalid: none
    double leftBorderWidth = 0;

    bool operator==(const AppMarkdownBoxStyle&) const = default;
};

struct AppMarkdownTableStyle {
    QColor border;  // on all sides and between cells
    double borderWidth = 1;
    QColor cellFill;         // invalid: no fill
    double columnWidth = 0;  // fixed width of every column; 0: natural widths
    double cellPaddingH = 6, cellPaddingV = 4;

    bool operator==(const AppMarkdownTableStyle&) const = default;
};

// The box drawn behind a code block or a quote, in document coordinates.
struct AppMarkdownBlockBox {
    QRectF rect;
    const AppMarkdownBoxStyle* style = nullptr;
};

struct AppMarkdownStyleSheet {
    AppMarkdownTextStyle p, code, a;
    std::array<AppMarkdownTextStyle, 6> headings;  // h1 to h6
    AppMarkdownTextStyle em, strong, del, blockquote, listBullet, tableHead, tableBody, checkbox;
    AppMarkdownBoxStyle blockquoteBox, codeblockBox;
    AppMarkdownTableStyle table;
    QColor horizontalRule;  // invalid: the renderer's

    bool operator==(const AppMarkdownStyleSheet&) const = default;

    // The renderer's own sheet in the theme above `context`: its colours
    // only where the renderer has none of its own to give.
    static AppMarkdownStyleSheet fromTheme(const QWidget* context);

    // Applies the sheet to an imported document; the paragraph font becomes
    // its default font.
    void applyTo(QTextDocument& document) const;
    // The boxes behind the document's quotes and code blocks, one per run of
    // consecutive blocks of one kind.
    QList<AppMarkdownBlockBox> blockBoxes(const QTextDocument& document) const;
    // Paints the fills and frames of the document's quotes and code blocks and
    // its list bullets and check boxes, under its text; `origin` is where the
    // document's top-left is drawn, `textColor` the colour of unstyled text.
    void paintBlockDecorations(QPainter& painter, const QTextDocument& document, const QPointF& origin,
                               const QColor& textColor) const;
};

// The sheet of the theme above `context`, from `base` (the renderer's sheet by
// default) with `paragraphStyle` as the paragraph style when given.
AppMarkdownStyleSheet appMarkdownStyleSheet(const QWidget* context,
                                            std::optional<AppMarkdownStyleSheet> base = std::nullopt,
                                            std::optional<AppMarkdownTextStyle> paragraphStyle = std::nullopt);

}  // namespace verdane
