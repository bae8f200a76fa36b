#include "core/theme/app_markdown_style.h"

#include "core/theme/app_theme.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace verdane {

AppMarkdownStyleSheet appMarkdownStyleSheet(const QWidget* widget, std::optional<QColor> paragraphColor,
                                            double fontScale) {
    const auto theme = AppTheme::of(widget);
    const AppColorScheme& s = theme->scheme;
    AppMarkdownStyleSheet sheet;
    sheet.fontScale = fontScale;
    sheet.tableBorder = s.outlineVariant;
    sheet.ruleColor = s.outlineVariant;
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
    sheet.linkColor = paragraphColor.value_or(s.primary);
    sheet.blockQuoteFill = liquid ? withAlpha(s.onSurface, dark ? 0.105 : 0.06) : s.surfaceContainerHigh;
    sheet.codeFill = liquid ? withAlpha(s.onSurface, dark ? 0.095 : 0.052) : s.surfaceContainerHighest;
    sheet.codeBlockFill = sheet.codeFill;
    sheet.frameColor = liquid ? appThemeLiquidContentCardBorder(widget) : s.outlineVariant;
    sheet.blockQuoteBorder = sheet.frameColor;
    sheet.tableCellFill = withAlpha(s.onSurface, dark ? 0.045 : 0.025);
    return sheet;
}

void AppMarkdownStyleSheet::applyTo(QTextDocument& document) const {
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        blockFormat.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        const bool quote = blockFormat.intProperty(QTextFormat::BlockQuoteLevel) > 0;
        const bool codeBlock = blockFormat.hasProperty(QTextFormat::BlockCodeFence) ||
                               blockFormat.hasProperty(QTextFormat::BlockCodeLanguage) ||
                               blockFormat.nonBreakableLines();
        if (quote) {
            blockFormat.setBackground(blockQuoteFill);
            blockFormat.setLeftMargin(14);
            blockFormat.setRightMargin(14);
        }
        if (codeBlock) {
            blockFormat.setBackground(codeBlockFill);
        }
        QTextCursor blockCursor(block);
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
            if (format.isAnchor() && linkColor) {
                format.setForeground(*linkColor);
                format.setUnderlineColor(*linkColor);
            }
            if (code) {
                format.setFontFamilies({codeFamily});
                if (!codeBlock) format.setBackground(codeFill);
            }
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
    for (QTextFrame* frame : frames) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorder(1);
            format.setBorderBrush(tableBorder);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderCollapse(true);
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

}  // namespace verdane
