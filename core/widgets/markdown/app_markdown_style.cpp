/*
 * Builds markdown style sheets from the theme, writes them into a parsed document and paints what
 * the text layout does not draw itself. Applying a sheet sets block, fragment, table and root
 * frame formats; it also reserves margins for the quote and code boxes and stores marker kinds in
 * the block formats. Painting later reads those same formats, so a sheet has to be applied before
 * its decorations are painted, and both steps must use the same box paddings. Unset members of a
 * text style mean that the value underneath is kept, which lets styles be layered.
 */
#include "core/widgets/markdown/app_markdown_style.h"

#include "core/theme/app_shapes.h"
#include "core/theme/app_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <cmath>

namespace verdane {
namespace {

enum class BlockKind { text, quote, code };

// Code is tested first, so a code block inside a quote counts as code. Non-breaking lines also
// mark code that carries neither a fence nor a language.
BlockKind blockKind(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    if (format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage) ||
        format.nonBreakableLines()) {
        return BlockKind::code;
    }
    return format.intProperty(QTextFormat::BlockQuoteLevel) > 0 ? BlockKind::quote : BlockKind::text;
}

// An invalid colour passed as `fill` or `frame` leaves that part unpainted. The left border stays
// at its defaults; callers that want one set it afterwards.
AppMarkdownBoxStyle box(double paddingH, double paddingV, QColor fill, QColor frame, double radius, bool continuous) {
    AppMarkdownBoxStyle style;
    style.paddingH = paddingH;
    style.paddingV = paddingV;
    style.fill = fill;
    style.frame = frame;
    style.radius = radius;
    style.continuousCorners = continuous;
    return style;
}

QColor orElse(const QColor& color, const QColor& fallback) { return color.isValid() ? color : fallback; }

// `over`'s values where it has them, else `under`'s.
AppMarkdownTextStyle merged(const AppMarkdownTextStyle& under, const AppMarkdownTextStyle& over) {
    // The font is taken as a whole: an `over` font that sets just a weight displaces all of the
    // font in `under`, its size included.
    return {over.font ? over.font : under.font,
            over.fontFamily ? over.fontFamily : under.fontFamily,
            over.color ? over.color : under.color,
            over.background ? over.background : under.background,
            over.decorationColor ? over.decorationColor : under.decorationColor,
            over.lineHeight ? over.lineHeight : under.lineHeight};
}

// Members that are unset leave the format as it was, and of a font only the properties explicitly
// set are copied, so a font holding just a weight makes text bold without changing its size. The
// family comes after the font so that it wins. Line height belongs to blocks and is handled in
// applyTo().
void applyText(QTextCharFormat& format, const AppMarkdownTextStyle& style) {
    if (style.font)
        format.setFont(*style.font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    if (style.fontFamily)
        format.setFontFamilies({*style.fontFamily});
    if (style.color)
        format.setForeground(*style.color);
    if (style.background)
        format.setBackground(*style.background);
    if (style.decorationColor)
        format.setUnderlineColor(*style.decorationColor);
}

// A font sized in points reports no pixel size, so it is converted at 96 dots per inch: 12 points
// give 16 pixels.
double pixelSize(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

bool isCodeText(const QTextCharFormat& format) {
    return format.fontFixedPitch() || format.fontFamilies().toStringList().contains(QStringLiteral("monospace"));
}

QTextTable* tableOf(const QTextBlock& block) { return QTextCursor(block).currentTable(); }

enum class MarkerKind { none, bullet, unchecked, checked };
// Used on two kinds of format: on a block it holds the MarkerKind to paint, on a list it flags
// that the bullets were taken over.
constexpr int markerProperty = QTextFormat::UserProperty + 1;

// Numbered and lettered lists fail this test and keep the numbering the toolkit draws.
bool unordered(QTextListFormat::Style style) {
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

// Takes the marker the toolkit would draw for `block` (an unordered list's
// bullet or a task's check box) over to `format`, which then keeps what to
// paint; such a list stops drawing its own bullets.
MarkerKind takeMarker(const QTextBlock& block, QTextBlockFormat& format) {
    // On a second pass over the same document the toolkit's own markers are already gone, so the
    // stored kind is the answer.
    if (format.hasProperty(markerProperty))
        return MarkerKind(format.intProperty(markerProperty));
    QTextList* list = block.textList();
    if (list && unordered(list->format().style())) {
        QTextListFormat listFormat = list->format();
        listFormat.setStyle(QTextListFormat::ListStyleUndefined);  // keeps its indent
        listFormat.setProperty(markerProperty, true);
        list->setFormat(listFormat);
    }
    // The first item switches the style of its whole list, so later items no longer look unordered
    // and are recognised by the flag instead. An ordered list has no flag: its items yield no
    // marker here and keep what the toolkit draws. A block outside a list may still have a check
    // box.
    const bool painted = !list || list->format().hasProperty(markerProperty);
    MarkerKind kind = MarkerKind::none;
    // A check box takes precedence over the bullet of its list item, so a task shows one marker
    // and not two.
    if (format.marker() != QTextBlockFormat::MarkerType::NoMarker && painted) {
        kind = format.marker() == QTextBlockFormat::MarkerType::Checked ? MarkerKind::checked : MarkerKind::unchecked;
        format.setMarker(QTextBlockFormat::MarkerType::NoMarker);
    } else if (list && painted) {
        kind = MarkerKind::bullet;
    }
    if (kind != MarkerKind::none)
        format.setProperty(markerProperty, int(kind));
    return kind;
}

// Paints a bullet or check box before the first line of `block`, sitting on
// its baseline.
void paintMarker(QPainter& painter, const QTextBlock& block, const QRectF& rect, QColor fallback) {
    const auto kind = MarkerKind(block.blockFormat().intProperty(markerProperty));
    // A block that has not been laid out has no lines, and so no baseline to place the marker on.
    const QTextLine line = block.layout()->lineCount() > 0 ? block.layout()->lineAt(0) : QTextLine();
    if (kind == MarkerKind::none || !line.isValid())
        return;
    // applyTo() keeps the marker's font and colour in the block's character format, apart from the
    // formats of its text.
    const QTextCharFormat format = block.charFormat();
    const QColor color = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : fallback;
    const QFontMetricsF metrics(format.font());
    const double baseline = rect.top() + line.y() + line.ascent();
    const double gap = metrics.horizontalAdvance(QLatin1Char(' '));
    const double textLeft = rect.left() + line.x();
    painter.save();
    if (kind == MarkerKind::bullet) {
        // A quarter of the font height but at least 4, ending one space before the text: with
        // height 20, a space of 4 and text at 40, the dot spans 31 to 36. Vertically it is centred
        // on half the height of a small letter.
        const double size = std::max(4.0, metrics.height() / 4);
        const QRectF dot(textLeft - gap - size, baseline - metrics.xHeight() / 2 - size / 2, size, size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(dot);
    } else {
        // Stands on the baseline and scales with the ascent: 15 gives 12.75, rounded to 13.
        const double size = std::round(metrics.ascent() * 0.85);
        const QRectF box(textLeft - gap - size, baseline - size, size, size);
        const bool checked = kind == MarkerKind::checked;
        painter.setPen(QPen(color, 1.5));
        painter.setBrush(checked ? QBrush(color) : QBrush(Qt::NoBrush));
        // Drawing in by half the 1.5 pen keeps the stroke within the box.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
        if (checked) {
            QPainterPath tick;
            tick.moveTo(box.left() + size * 0.22, box.top() + size * 0.52);
            tick.lineTo(box.left() + size * 0.42, box.top() + size * 0.72);
            tick.lineTo(box.left() + size * 0.78, box.top() + size * 0.3);
            // The tick lies on a box filled with the text colour, so a light fill needs a dark
            // tick and a dark fill a white one.
            const QColor mark = color.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
            painter.strokePath(tick, QPen(mark, std::max(1.5, size / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    painter.restore();
}

}  // namespace

// Colour, family and background stay unset, so text in this style takes them from what lies
// beneath.
AppMarkdownTextStyle appMarkdownTextStyle(const QWidget* context, AppTextStyle style,
                                          std::optional<double> lineHeight) {
    AppMarkdownTextStyle text;
    text.font = appTextFont(context, style);
    text.lineHeight = lineHeight;
    return text;
}

// Fills in just what should differ from surrounding text. The paragraph style gets neither font
// nor line height here; callers supply those through appMarkdownStyleSheet().
AppMarkdownStyleSheet AppMarkdownStyleSheet::fromTheme(const QWidget* context) {
    const AppColorScheme& s = AppTheme::of(context)->scheme;
    AppMarkdownStyleSheet sheet;
    // Headings and code in the theme's text colour; the rest inherit the
    // colour of the text around them.
    for (AppMarkdownTextStyle& heading : sheet.headings)
        heading.color = s.onSurface;
    sheet.code.color = s.onSurface;
    sheet.code.fontFamily = QStringLiteral("monospace");
    sheet.code.background = s.surfaceContainerHighest;
    sheet.blockquoteBox = box(8, 8, withAlpha(s.primary, 0.12), {}, 2, false);
    sheet.codeblockBox = box(8, 8, s.surfaceContainerHigh, {}, 2, false);
    // Every head cell bold: the importer leaves the first one regular.
    QFont bold;
    bold.setWeight(QFont::Bold);
    sheet.tableHead.font = bold;
    sheet.table.border = orElse(s.outlineVariant, s.onBackground);
    sheet.horizontalRule = orElse(s.outlineVariant, s.onBackground);
    return sheet;
}

// Completes a given sheet, or the theme's, in one of two ways. The classic light theme takes the
// paragraph style and a quote box with a bar on its left, then returns early with the rest as it
// was. Other themes have their text colours filled in and get framed boxes, cell fills and rules
// derived from the colour scheme.
AppMarkdownStyleSheet appMarkdownStyleSheet(const QWidget* context, std::optional<AppMarkdownStyleSheet> base,
                                            std::optional<AppMarkdownTextStyle> paragraphStyle) {
    const auto theme = AppTheme::of(context);
    const AppColorScheme& s = theme->scheme;
    AppMarkdownStyleSheet sheet = base ? std::move(*base) : AppMarkdownStyleSheet::fromTheme(context);
    if (isClassicLightTheme(context)) {
        if (paragraphStyle)
            sheet.p = *paragraphStyle;
        sheet.blockquoteBox = box(14, 12, withAlpha(s.primary, 0.06), {}, 0, false);
        sheet.blockquoteBox.leftBorder = withAlpha(s.primary, 0.35);
        sheet.blockquoteBox.leftBorderWidth = 3;
        return sheet;
    }
    const std::optional<QColor> paragraphColor = paragraphStyle ? paragraphStyle->color : std::nullopt;
    // Read before `sheet.p` is replaced below, so the sheet's paragraph colour still serves as
    // fallback when the new paragraph style brings none.
    const QColor textColor = paragraphColor.value_or(sheet.p.color.value_or(s.onSurface));
    const bool liquid = theme->liquid();
    const bool dark = s.dark;
    const QColor surface = s.surface;
    // The liquid look tints whatever lies behind with a thin layer of text colour; other looks
    // take a solid container colour, or the surface if the scheme has none.
    const QColor blockFill =
        liquid ? withAlpha(s.onSurface, dark ? 0.105 : 0.06) : orElse(s.surfaceContainerHigh, surface);
    const QColor codeFill =
        liquid ? withAlpha(s.onSurface, dark ? 0.095 : 0.052) : orElse(s.surfaceContainerHighest, surface);
    const QColor frame = liquid ? appThemeLiquidContentCardBorder(context) : orElse(s.outlineVariant, s.onBackground);

    if (paragraphStyle)
        sheet.p = *paragraphStyle;
    // A colour in the paragraph style overrides the styles it is applied to, while without one
    // each style keeps its own and just the empty ones are filled.
    auto recolour = [&](AppMarkdownTextStyle& style) {
        style.color = paragraphColor ? *paragraphColor : style.color.value_or(textColor);
    };
    for (AppMarkdownTextStyle* style :
         {&sheet.p, &sheet.code, &sheet.a, &sheet.em, &sheet.strong, &sheet.del, &sheet.blockquote, &sheet.listBullet,
          &sheet.tableHead, &sheet.tableBody, &sheet.checkbox}) {
        recolour(*style);
    }
    for (AppMarkdownTextStyle& heading : sheet.headings)
        recolour(heading);
    sheet.code.fontFamily = sheet.code.fontFamily.value_or(QStringLiteral("monospace"));
    sheet.code.background = codeFill;
    // Set after the recolouring, which would otherwise leave links in the plain text colour. A
    // paragraph colour still wins here, whereas the check box below takes the primary colour in
    // either case.
    sheet.a.color = paragraphColor.value_or(s.primary);
    sheet.a.decorationColor = sheet.a.color;
    sheet.checkbox.color = s.primary;

    sheet.blockquoteBox = box(14, 12, blockFill, frame, 14, true);
    sheet.codeblockBox = box(12, 12, codeFill, frame, 12, true);
    sheet.table.border = orElse(s.outlineVariant, s.onBackground);
    sheet.table.borderWidth = 1;
    sheet.table.cellFill = withAlpha(s.onSurface, dark ? 0.045 : 0.025);
    sheet.horizontalRule = orElse(s.outlineVariant, s.onBackground);
    return sheet;
}

// Walks the blocks once, choosing a style for each, setting its spacing and marker and then
// restyling its fragments; tables and the root frame follow, because they take up spacing found
// during the walk. Layout positions are not needed, only the formats left by the markdown import.
void AppMarkdownStyleSheet::applyTo(QTextDocument& document) const {
    if (p.font)
        document.setDefaultFont(*p.font);
    AppMarkdownTextStyle paragraph = p;
    paragraph.font.reset();  // the document's default font
    QTextCursor cursor(&document);
    // Groups the many format changes into one edit, so the layout is not brought up to date after
    // each of them.
    cursor.beginEditBlock();
    std::pair<double, double> edgeSpace;  // above the first block and below the last
    QHash<QTextTable*, double> spaceAboveTable;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        const BlockKind kind = blockKind(block);
        const int heading = blockFormat.headingLevel();
        QTextTable* table = tableOf(block);
        AppMarkdownTextStyle blockStyle;
        // Heading styles stand alone: they are not merged over the paragraph style, so its line
        // height does not reach them. Levels 1 to 6 map to indexes 0 to 5.
        if (heading >= 1 && heading <= 6) {
            blockStyle = headings[heading - 1];
        } else if (kind == BlockKind::code) {
            blockStyle = code;
            blockStyle.background.reset();  // the code block's fill lies under it
        } else if (table) {
            // Rows are counted from 0, so with one header row just row 0 takes the head style.
            const bool head = table->cellAt(block.position()).row() < table->format().headerRowCount();
            blockStyle = merged(paragraph, head ? tableHead : tableBody);
            // Cells are spaced by their padding alone, so their text lines up.
            blockFormat.setTopMargin(0);
            blockFormat.setBottomMargin(0);
        } else {
            blockStyle = merged(paragraph, kind == BlockKind::quote ? blockquote : AppMarkdownTextStyle{});
        }
        if (blockStyle.lineHeight) {
            // The toolkit scales the font's own line spacing; the extra space
            // lies under each line.
            const QFont font = blockStyle.font.value_or(document.defaultFont());
            // The wanted height is a multiple of the font size, but the format takes a percentage
            // of the line spacing. For 1.65 at 16 pixels with a spacing of 20, 26.4 / 20 gives 132
            // percent.
            const double spacing = QFontMetricsF(font).lineSpacing();
            blockFormat.setLineHeight(*blockStyle.lineHeight * pixelSize(font) / spacing * 100,
                                      QTextBlockFormat::ProportionalHeight);
        }
        if (kind != BlockKind::text) {
            const AppMarkdownBoxStyle& own = kind == BlockKind::quote ? blockquoteBox : codeblockBox;
            blockFormat.setLeftMargin(own.paddingH);
            blockFormat.setRightMargin(own.paddingH);
            // Margins between blocks collapse: next to another decoration the
            // margin holds both spacings and a gap.
            auto margin = [this, &own](const QTextBlock& neighbour) {
                const BlockKind other = neighbour.isValid() ? blockKind(neighbour) : BlockKind::text;
                // The 6 and 8 are the gaps left visible once blockBoxes() has extended a box by
                // its padding. With paddings of 12, a quote gets 18 beside plain text and 32
                // beside a code box, of which 24 is covered by the two boxes.
                if (other == BlockKind::text)
                    return own.paddingV + 6;
                return own.paddingV + (other == BlockKind::quote ? blockquoteBox : codeblockBox).paddingV + 8;
            };
            // The layout drops the margins of the document's first and last
            // blocks and of a block before a table: the root frame or the
            // table keeps that space instead.
            const QTextBlock previous = block.previous();
            // Only the ends of a run get this space; between blocks of the same kind the imported
            // margins stay, since they share one box.
            if (!previous.isValid() || blockKind(previous) != kind) {
                blockFormat.setTopMargin(margin(previous));
                if (!previous.isValid())
                    edgeSpace.first = margin(previous);
            }
            const QTextBlock next = block.next();
            if (!next.isValid() || blockKind(next) != kind) {
                blockFormat.setBottomMargin(margin(next));
                if (!next.isValid())
                    edgeSpace.second = margin(next);
                if (QTextTable* below = next.isValid() ? tableOf(next) : nullptr) {
                    // Picked up as the table's top margin in the loop over frames below.
                    spaceAboveTable[below] = margin(next);
                    blockFormat.setBottomMargin(0);  // else it would open the first cell
                }
            }
        }
        // The property is set to zero length and not removed, because paintBlockDecorations()
        // recognises a rule by its presence. With no valid rule colour the toolkit's own line is
        // left in place.
        if (blockFormat.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) && horizontalRule.isValid()) {
            // Painted with the decorations instead, in the sheet's colour.
            blockFormat.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                                    QTextLength(QTextLength::PercentageLength, 0));
        }
        // Bullets and check boxes are painted with the decorations, in their
        // own styles: the toolkit would draw them in the view's text colour.
        const MarkerKind markerKind = takeMarker(block, blockFormat);
        QTextCursor blockCursor(block);
        blockCursor.setBlockFormat(blockFormat);
        if (markerKind != MarkerKind::none) {
            // This format describes the marker and not the text; paintMarker() reads its font and
            // colour from here.
            QTextCharFormat marker = block.charFormat();
            applyText(marker, markerKind == MarkerKind::bullet ? listBullet : checkbox);
            blockCursor.setBlockCharFormat(marker);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat format = fragment.charFormat();
            AppMarkdownTextStyle style = blockStyle;
            // Headings and code blocks keep one look throughout, so emphasis and inline code do
            // not restyle them. Elsewhere the later merge wins: bold inline code takes the colour
            // of `code` if that has one, and a link's colour beats both. Links are styled in
            // headings as well.
            if (heading == 0 && kind != BlockKind::code) {
                if (format.fontItalic())
                    style = merged(style, em);
                if (format.fontWeight() >= QFont::Bold)
                    style = merged(style, strong);
                if (format.fontStrikeOut())
                    style = merged(style, del);
                if (isCodeText(format))
                    style = merged(style, code);
            }
            if (format.isAnchor())
                style = merged(style, a);
            // Properties the style leaves unset, such as the italics from the import, survive
            // because the fragment's own format is the starting point.
            applyText(format, style);
            QTextCursor fragmentCursor(&document);
            fragmentCursor.setPosition(fragment.position());
            fragmentCursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            fragmentCursor.setCharFormat(format);
        }
    }
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* tableFrame = qobject_cast<QTextTable*>(frame);
        if (!tableFrame)
            continue;
        QTextTableFormat format = tableFrame->format();
        format.setBorder(table.borderWidth);
        if (table.border.isValid())
            format.setBorderBrush(table.border);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        // Collapsed borders and zero spacing let neighbouring cells share a single line.
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(0);  // each cell's own padding below
        // Gives 0 for a table that has no quote or code box directly above it.
        format.setTopMargin(spaceAboveTable.value(tableFrame));
        // One fixed width for all columns, so a table may outgrow the view: four columns at 240
        // ask for 960. With 0 the layout chooses the widths.
        if (table.columnWidth > 0) {
            format.setColumnWidthConstraints(
                QList<QTextLength>(tableFrame->columns(), QTextLength(QTextLength::FixedLength, table.columnWidth)));
        }
        tableFrame->setFormat(format);
        for (int row = 0; row < tableFrame->rows(); ++row) {
            for (int column = 0; column < tableFrame->columns(); ++column) {
                QTextTableCell cell = tableFrame->cellAt(row, column);
                // Starting from the cell's present format keeps properties not set here.
                QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                cellFormat.setLeftPadding(table.cellPaddingH);
                cellFormat.setRightPadding(table.cellPaddingH);
                cellFormat.setTopPadding(table.cellPaddingV);
                cellFormat.setBottomPadding(table.cellPaddingV);
                if (table.cellFill.isValid())
                    cellFormat.setBackground(table.cellFill);
                cell.setFormat(cellFormat);
            }
        }
    }
    // Calculated from the document margin and not from the frame's present one, so applying a
    // sheet again does not add up. A document margin of 4 with a leading code box padded by 12
    // gives 22; plain text at an edge adds nothing.
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setTopMargin(document.documentMargin() + edgeSpace.first);
    root.setBottomMargin(document.documentMargin() + edgeSpace.second);
    document.rootFrame()->setFrameFormat(root);
    cursor.endEditBlock();
}

// Gives rectangles in document coordinates. The style pointers refer to members of this sheet, so
// the list must not be used after the sheet is gone or replaced.
QList<AppMarkdownBlockBox> AppMarkdownStyleSheet::blockBoxes(const QTextDocument& document) const {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    QList<AppMarkdownBlockBox> boxes;
    auto close = [&](BlockKind kind, const QRectF& run) {
        if (kind == BlockKind::text)
            return;
        const AppMarkdownBoxStyle& style = kind == BlockKind::quote ? blockquoteBox : codeblockBox;
        // Grows into the margins reserved by applyTo(): a run from 40 to 100 with a padding of 12
        // becomes a box from 28 to 112.
        boxes.append({run.adjusted(0, -style.paddingV, 0, style.paddingV), &style});
    };
    // Consecutive blocks of one kind (the paragraphs of one quote) share one
    // box, reaching over the run's vertical inner spacing.
    BlockKind current = BlockKind::text;
    QRectF run;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const BlockKind kind = blockKind(block);
        // A change of kind ends the run, also when a quote is followed directly by code, so the
        // two get separate boxes.
        if (kind != current) {
            close(current, run);
            run = QRectF();
            current = kind;
        }
        if (kind != BlockKind::text)
            run = run.united(layout->blockBoundingRect(block));
    }
    // No further block follows to end a run that reaches the end of the document, so it is closed
    // here.
    close(current, run);
    return boxes;
}

// Paints boxes first and then markers and rules, so that a bullet inside a quote is not covered by
// its fill. `origin` shifts document coordinates to the painter's, and `textColor` serves markers
// without a colour of their own.
void AppMarkdownStyleSheet::paintBlockDecorations(QPainter& painter, const QTextDocument& document,
                                                  const QPointF& origin, const QColor& textColor) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [documentRect, style] : blockBoxes(document)) {
        const QRectF rect = documentRect.translated(origin);
        // A stroke of 1 is centred on its path: an edge at 10 moved to 10.5 covers exactly the
        // pixel from 10 to 11 and stays inside the box.
        const QRectF outline = style->frame.isValid() ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect;
        const QPainterPath shape =
            appCornerShape(outline, AppCornerRadii::all(style->radius), style->continuousCorners);
        if (style->fill.isValid())
            painter.fillPath(shape, style->fill);
        if (style->frame.isValid())
            painter.strokePath(shape, QPen(style->frame, 1));
        // Drawn over the fill as a plain rectangle along the full height of the box, without
        // following rounded corners.
        if (style->leftBorder.isValid() && style->leftBorderWidth > 0) {
            painter.fillRect(QRectF(rect.left(), rect.top(), style->leftBorderWidth, rect.height()), style->leftBorder);
        }
    }
    // Markers and rules of single blocks.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const bool rule =
            horizontalRule.isValid() && format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        // Ordinary blocks are passed over before their rectangle is requested from the layout.
        if (!rule && !format.hasProperty(markerProperty))
            continue;
        const QRectF rect = document.documentLayout()->blockBoundingRect(block).translated(origin);
        if (rule) {
            // Rounded so that the line fills one pixel row: a centre at 57.4 is drawn from 57 to
            // 58 and not blurred across two rows.
            painter.fillRect(QRectF(rect.left(), std::round(rect.center().y()), rect.width(), 1), horizontalRule);
        } else {
            paintMarker(painter, block, rect, textColor);
        }
    }
    painter.restore();
}

}  // namespace verdane
