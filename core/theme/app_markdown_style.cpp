/*
 * Styles markdown documents in three stages: appMarkdownStyleSheet() picks colours from the theme,
 * applyTo() writes them into the document's formats, and paintBlockDecorations() draws the boxes
 * behind quotes and code. The last two share blockKind() and kDecorationSpacing: applyTo()
 * reserves the margins that the painted boxes extend into, so it has to run before painting. An
 * unset colour in the sheet is meaningful, as it keeps the renderer's colour or selects the plain
 * look.
 */
#include "core/theme/app_markdown_style.h"

#include "core/theme/app_shapes.h"
#include "core/theme/app_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace verdane {
namespace {

enum class BlockKind { text, quote, code };

// Vertical inner spacing of quote and code block decorations.
constexpr double kDecorationSpacing = 12;

// Any one of the three code marks is enough. They are tested before the quote level, so a code
// block inside a quote counts as code.
BlockKind blockKind(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    if (format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage) ||
        format.nonBreakableLines()) {
        return BlockKind::code;
    }
    return format.intProperty(QTextFormat::BlockQuoteLevel) > 0 ? BlockKind::quote : BlockKind::text;
}

}  // namespace

AppMarkdownStyleSheet appMarkdownStyleSheet(const QWidget* widget, std::optional<QColor> paragraphColor,
                                            double fontScale) {
    const auto theme = AppTheme::of(widget);
    const AppColorScheme& s = theme->scheme;
    AppMarkdownStyleSheet sheet;
    sheet.fontScale = fontScale;
    sheet.tableBorder = s.outlineVariant;
    sheet.ruleColor = s.outlineVariant;
    // This branch leaves linkColor and frameColor unset: links keep the renderer's colour, and the
    // invalid frame colour makes paintBlockDecorations() draw plain rectangles with a quote bar.
    if (isClassicLightTheme(widget)) {
        // The base sheet with only the paragraph style and quotes changed.
        sheet.textColor = paragraphColor;
        sheet.blockQuoteFill = withAlpha(s.primary, 0.06);
        sheet.blockQuoteBorder = withAlpha(s.primary, 0.35);
        sheet.codeFill = s.surfaceContainerHighest;
        sheet.codeBlockFill = s.surfaceContainerHigh;
        sheet.tableCellFill = QColor(0, 0, 0, 0);
        return sheet;
    }
    const bool liquid = theme->liquid();
    const bool dark = s.dark;
    sheet.textColor = paragraphColor.value_or(s.onSurface);
    // A caller's paragraph colour takes over links too, so they do not fall back to primary on a
    // coloured background.
    sheet.linkColor = paragraphColor.value_or(s.primary);
    sheet.blockQuoteFill = liquid ? withAlpha(s.onSurface, dark ? 0.105 : 0.06) : s.surfaceContainerHigh;
    sheet.codeFill = liquid ? withAlpha(s.onSurface, dark ? 0.095 : 0.052) : s.surfaceContainerHighest;
    sheet.codeBlockFill = sheet.codeFill;
    sheet.frameColor = liquid ? appThemeLiquidContentCardBorder(widget) : s.outlineVariant;
    sheet.tableCellFill = withAlpha(s.onSurface, dark ? 0.045 : 0.025);
    return sheet;
}

void AppMarkdownStyleSheet::applyTo(QTextDocument& document) const {
    QTextCursor cursor(&document);
    // Groups all format changes into one edit, closed by endEditBlock() at the end.
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        // The height is a percentage: 1.65 becomes 165.
        blockFormat.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        const BlockKind kind = blockKind(block);
        const bool quote = kind == BlockKind::quote;
        const bool codeBlock = kind == BlockKind::code;
        if (quote || codeBlock) {
            // Inner spacing inside the decoration painted around the run of blocks.
            const double horizontal = quote ? 14 : 12;
            blockFormat.setLeftMargin(horizontal);
            blockFormat.setRightMargin(horizontal);
            // Margins between blocks collapse: next to another decoration the
            // margin holds both spacings and a gap.
            auto margin = [kind](const QTextBlock& neighbour) {
                // A missing neighbour counts as text. Beside text the margin is 12 + 6 = 18,
                // leaving 6 outside the box; between two boxes it is 2 * 12 + 8 = 32, leaving 8
                // between them.
                const BlockKind other = neighbour.isValid() ? blockKind(neighbour) : BlockKind::text;
                return other == BlockKind::text ? kDecorationSpacing + 6 : 2 * kDecorationSpacing + 8;
            };
            // Only the outer edges of a run get these margins; blocks inside it keep their own.
            // The previous block is already restyled, but its kind reads the same because only
            // line height and margins were changed.
            if (!block.previous().isValid() || blockKind(block.previous()) != kind) {
                blockFormat.setTopMargin(margin(block.previous()));
            }
            if (!block.next().isValid() || blockKind(block.next()) != kind) {
                blockFormat.setBottomMargin(margin(block.next()));
            }
        }
        QTextCursor blockCursor(block);
        // This replaces the whole format, which is why blockFormat began as a copy: quote level,
        // heading level and code marks must survive.
        blockCursor.setBlockFormat(blockFormat);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            QTextCharFormat format = fragment.charFormat();
            const bool code = format.fontFixedPitch() || format.fontFamilies().toStringList().contains(QStringLiteral("monospace"));
            const bool heading = blockFormat.headingLevel() > 0;
            if (textColor) {
                format.setForeground(*textColor);
            }
            // Comes after the text colour so that the link colour wins on anchors.
            if (format.isAnchor() && linkColor) {
                format.setForeground(*linkColor);
                format.setUnderlineColor(*linkColor);
            }
            if (code) {
                format.setFontFamilies({codeFamily});
                // Only inline code gets a background here; a code block's fill is painted behind
                // the whole run.
                if (!codeBlock) format.setBackground(codeFill);
            }
            // Headings keep their size. The result is stored as an explicit size, so applying the
            // sheet twice scales twice: 12 pt at 1.25 becomes 15, then 18.75.
            if (fontScale != 1.0 && !heading) {
                const double size = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                                                    : document.defaultFont().pointSizeF();
                format.setFontPointSize(size * fontScale);
            }
            QTextCursor fragmentCursor(&document);
            fragmentCursor.setPosition(fragment.position());
            fragmentCursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            fragmentCursor.setCharFormat(format);
        }
    }
    // Tables: 1-px borders between cells, cells tinted.
    const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
    // Visits only direct children of the root frame, so a table nested in another frame or table
    // is not restyled.
    for (QTextFrame* frame : frames) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorder(1);
            format.setBorderBrush(tableBorder);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderCollapse(true);
            // The format has a single padding for all sides, so the larger value is used: 6 with
            // the defaults.
            format.setCellPadding(std::max(tableCellPaddingH, tableCellPaddingV));
            format.setBackground(tableCellFill);
            if (tableColumnWidth > 0) {
                QList<QTextLength> widths;
                for (int c = 0; c < table->columns(); ++c) widths.append(QTextLength(QTextLength::FixedLength, tableColumnWidth));
                format.setColumnWidthConstraints(widths);
            }
            table->setFormat(format);
        }
    }
    cursor.endEditBlock();
}

void AppMarkdownStyleSheet::paintBlockDecorations(QPainter& painter, const QTextDocument& document,
                                                  const QPointF& origin) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    auto paint = [&](BlockKind kind, QRectF rect) {
        // Grows the box by 12 above and below, into the margins set by applyTo().
        rect = rect.translated(origin).adjusted(0, -kDecorationSpacing, 0, kDecorationSpacing);
        const bool quote = kind == BlockKind::quote;
        const QColor fill = quote ? blockQuoteFill : codeBlockFill;
        if (frameColor.isValid()) {
            const QPainterPath shape =
                appCornerShape(rect.adjusted(0.5, 0.5, -0.5, -0.5), AppCornerRadii::all(quote ? 14 : 12), true);
            painter.fillPath(shape, fill);
            painter.strokePath(shape, QPen(frameColor, 1));
            return;
        }
        painter.fillRect(rect, fill);
        if (quote && blockQuoteBorder.isValid()) {
            painter.fillRect(QRectF(rect.left(), rect.top(), 3, rect.height()), blockQuoteBorder);
        }
    };
    // Consecutive blocks of one kind (the paragraphs of one quote) share one
    // decoration, reaching over the run's vertical inner spacing.
    BlockKind current = BlockKind::text;
    QRectF run;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const BlockKind kind = blockKind(block);
        if (kind != current) {
            // A change of kind ends the run, so its box is painted before the rectangle is reset.
            if (current != BlockKind::text) paint(current, run);
            run = QRectF();
            current = kind;
        }
        if (kind != BlockKind::text) run = run.united(document.documentLayout()->blockBoundingRect(block));
    }
    // A run that reaches the end of the document has no following block to trigger its painting.
    if (current != BlockKind::text) paint(current, run);
    painter.restore();
}

}  // namespace verdane
