#pragma once
// The markdown style sheet derived from the current theme preset.
#include <QColor>
#include <QFont>

#include <optional>

class QPainter;
class QPointF;
class QTextDocument;
class QWidget;

namespace verdane {

struct AppMarkdownStyleSheet {
    // Absent text colours keep the renderer's own (the classic light look).
    std::optional<QColor> textColor;
    std::optional<QColor> linkColor;
    QColor codeFill;
    QColor codeBlockFill;
    QColor blockQuoteFill;
    QColor frameColor;        // outline of quotes and code blocks; none on the classic light look
    QColor blockQuoteBorder;  // left bar of quotes on the classic light look
    QColor tableBorder;
    QColor tableCellFill;
    QColor ruleColor;
    double lineHeight = 1.65;
    double fontScale = 1.0;  // paragraph size relative to the widget font
    QString codeFamily = QStringLiteral("monospace");
    // Tables of documents: a fixed column width (0 = natural) and cell padding.
    double tableColumnWidth = 0;
    double tableCellPaddingH = 6, tableCellPaddingV = 4;

    // Applies the sheet to an imported document.
    void applyTo(QTextDocument& document) const;
    // Paints the fills and frames of the document's quotes and code blocks,
    // under its text; `origin` is where the document's top-left is drawn.
    void paintBlockDecorations(QPainter& painter, const QTextDocument& document, const QPointF& origin) const;
};

// `paragraphColor` is the colour of the caller's paragraph style, if it has one.
AppMarkdownStyleSheet appMarkdownStyleSheet(const QWidget* widget, std::optional<QColor> paragraphColor = {},
                                            double fontScale = 1.0);

}  // namespace verdane
