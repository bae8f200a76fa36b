/*
 * Paints the note cards straight onto the list instead of building widgets for them. A paint call
 * first builds a stamp of what the card shows and copies the kept picture when stamp and theme
 * still match; otherwise the card is drawn into a new image, which is shown and kept. Drawing
 * follows the fixed bands of inspirationCardBands, and the excerpt comes from a second store of
 * laid-out documents, so a hover or pin change redraws the card without parsing its markdown
 * again. The static helpers for height, pin place and texts need no painter and use the same bands
 * and wording as the drawing.
 */
#include "features/inspirations/presentation/widgets/inspiration_card_painter.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_shapes.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_association_chip.h"
#include "features/inspirations/domain/inspiration_markdown_excerpt.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

constexpr int cardPadding = 16;
constexpr int bandGap = 10;
// The pin button as the theme's tool button lays it out: 48 high, its frame widening it to 52.
constexpr int pinWidth = 52;
// The header band is never lower than 48 when a pin is present, so a button of this height fits
// inside it.
constexpr int pinHeight = 48;
constexpr int chipMaxWidth = 180;
constexpr int chipGap = 6;
constexpr int maxKeptExcerpts = 96;  // a few screens of cards

QString syncState(const InspirationCard& card) { return card.data->syncState(); }

// The markdown the card's excerpt is made from.
QString excerptSource(const InspirationCard& card) { return card.data->excerptSource(); }

// A draft whose state is neither "draft" nor "review" gets the upload cloud, matching the
// auto-sync text headerText falls back to.
const char* headerIcon(const InspirationCard& card) {
    if (!card.local) {
        return "lightbulb";
    }
    const QString state = syncState(card);
    return state == QLatin1String("draft") ? "edit_note" : state == QLatin1String("review") ? "edit_document" : "cloud_upload";
}

// A card 400 wide at x = 0 has its content from 16 to 384. QRect::right() is the last pixel inside
// (383), which is why the code below adds 1 wherever it needs the outer edge.
QRect contentRect(const QRect& cardRect) {
    return cardRect.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
}

// One tag chip as the association chip draws it: a dense pill with one elided line.
void paintChip(QPainter& p, const QWidget* list, const InspirationTag& tag, QPoint at, int bandHeight, int& width) {
    // The pill is sized from the elided text, and its final width goes back through the width
    // parameter so that the caller can place the next chip. The font and line height come from the
    // association chip itself, which keeps painted chips and widget chips alike.
    const QFont font = AppAssociationChip::labelStyle(list, true);
    const QFontMetrics metrics(font);
    const QMargins padding(8, 3, 8, 3);
    const double lineHeight = AppAssociationChip::labelLineHeight(list, true);
    const QString name = inspirationTagName(list, tag);
    const QString shown =
        metrics.elidedText(name, Qt::ElideRight, std::max(0, chipMaxWidth - padding.left() - padding.right()));
    // The padding takes 16 pixels and one more is spare: a 40 pixel name gives a 57 pixel chip. A
    // name that fills the 164 pixels left for text would ask for 181 and is held at 180.
    width = std::min(chipMaxWidth, metrics.horizontalAdvance(shown) + 1 + padding.left() + padding.right());
    // The tag band is at least the rounded-up line height plus 8, and this box is that height plus
    // 6, so centring it leaves a pixel or more above and below: a line of 18 gives a box of 24 in
    // a band of 26.
    const int height = int(std::ceil(lineHeight)) + padding.top() + padding.bottom();
    const QRect box(at.x(), at.y() + (bandHeight - height) / 2, width, height);

    const AppColorScheme& s = AppTheme::of(list)->scheme;
    const AppColorSwatch swatch = tag.builtin() ? AppColorSwatch::green() : AppColorSwatch::blue();
    const bool liquid = AppThemeVisuals::of(list).family == AppThemeFamily::liquidGlass;
    // A liquid glass scheme may lack the container colours, so each falls back to its plain
    // secondary counterpart. That family also draws no border, which the transparent colour below
    // signals to the stroke step.
    const QColor label = liquid ? (s.onSecondaryContainer.isValid() ? s.onSecondaryContainer : s.onSecondary)
                                : (s.dark ? swatch.shade200 : swatch.shade700);
    const QColor fill = liquid ? withAlpha(s.secondaryContainer.isValid() ? s.secondaryContainer : s.secondary, 0.34)
                               : withAlpha(swatch.base, 0.15);
    const QColor border = liquid ? QColor(0, 0, 0, 0) : withAlpha(swatch.base, 0.80);
    // The half-pixel inset puts the centre of the 1 pixel pen inside the box, so the border covers
    // whole pixels and doesn't spill over the edge.
    const QPainterPath shape =
        appCornerShape(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), AppCornerRadii::all(liquid ? 14 : 12), liquid);
    p.fillPath(shape, fill);
    if (border.alpha() > 0) {
        p.setPen(QPen(border, 1));
        p.strokePath(shape, p.pen());
    }
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Only one line is ever created and wrapping is off, so the name can't grow downwards. The
    // line is then centred in the styled line height, which can differ from the font's own.
    if (line.isValid()) {
        line.setLineWidth(std::max(1, width - padding.left() - padding.right()));
        line.setPosition(QPointF(0, (lineHeight - line.height()) / 2));
    }
    layout.endLayout();
    p.setPen(label);
    p.save();
    p.setClipRect(box.adjusted(padding.left(), padding.top(), -padding.right(), -padding.bottom()));
    layout.draw(&p, QPointF(box.left() + padding.left(), box.top() + padding.top()));
    p.restore();
}

// What a card's picture depends on besides its theme: the record, the card's
// state, size and scale, the fonts, colours and language it is drawn in.
QString cardPictureStamp(const InspirationCard& card, QSize size, qreal scale, const QWidget* list, bool pinHovered) {
    // The parts are joined with null characters so that neighbouring values can't run together
    // into the stamp of another card. Whatever paintCard starts to depend on must be added here,
    // or be covered by the theme check in paint, or an outdated picture stays on screen.
    QString stamp = card.data->stamp();
    stamp += QChar(0);
    // One bit per flag: a pinnable card with its pin hovered gives 2 + 8 = 10. Hover and busy have
    // to be here since both change how the pin is drawn.
    stamp += QString::number(int(card.local) | int(card.pinnable) << 1 | int(card.pinBusy) << 2 | int(pinHovered) << 3);
    stamp += QChar(0) + QString::number(size.width()) + u'x' + QString::number(size.height()) + u'@' +
             QString::number(scale);
    stamp += QChar(0) + list->font().key() + QChar(0) + appTextFont(list, AppTextStyle::bodyLarge).key();
    stamp += QChar(0) + list->locale().name();
    for (const QColor& color : {appThemeAccentColor(list), appThemeSecondaryTextColor(list),
                                appThemeNeutralBorderColor(list)}) {
        stamp += QChar(0) + color.name(QColor::HexArgb);
    }
    return stamp;
}

}  // namespace

InspirationCardPainter::InspirationCardPainter() = default;
InspirationCardPainter::~InspirationCardPainter() = default;

// The height follows from the fonts and from whether there is a pin, not from title, excerpt or
// tags, so editing a note doesn't move the rows below it.
int InspirationCardPainter::height(const QWidget* list, const InspirationCard& card) {
    return inspirationCardContentHeight(list, card.pinnable);
}

// The button ends flush with the content's right edge: in a card 400 wide it spans 332 to 384.
// paintCard takes its place from here too, so the area reported to callers and the drawn button
// agree.
QRect InspirationCardPainter::pinRect(const QWidget* list, const InspirationCard& card, const QRect& cardRect) {
    if (!card.pinnable) {
        return {};
    }
    const QRect content = contentRect(cardRect);
    const int header = inspirationCardBands(list, true).header;
    return {content.right() + 1 - pinWidth, content.top() + (header - pinHeight) / 2, pinWidth, pinHeight};
}

QString InspirationCardPainter::headerText(const QWidget* list, const InspirationCard& card) {
    if (card.local) {
        const QString state = syncState(card);
        return inspirationText(list, state == QLatin1String("draft")    ? QStringLiteral("ideaDraft")
                                     : state == QLatin1String("review") ? QStringLiteral("ideaNeedsReview")
                                                                        : QStringLiteral("ideaAutoSync"));
    }
    return inspirationDate(list, card.data->recordedAt());
}

bool InspirationCardPainter::pinned(const InspirationCard& card) {
    return card.data->pinned();
}

// The excerpt is parsed anew on every call, because a static method has no access to the kept
// documents. Line breaks and runs of spaces are collapsed, and a blank excerpt is read as the same
// "untitled" text the card shows.
QString InspirationCardPainter::spokenText(const QWidget* list, const InspirationCard& card) {
    QStringList spoken{headerText(list, card)};
    const QString title = card.data->title().trimmed();
    if (!title.isEmpty()) {
        spoken.append(title);
    }
    const QString excerpt = inspirationMarkdownExcerpt(excerptSource(card)).plainText().simplified();
    spoken.append(excerpt.isEmpty() ? inspirationText(list, QStringLiteral("untitled")) : excerpt);
    for (const InspirationTag& tag : card.data->tags()) {
        spoken.append(inspirationTagName(list, tag));
    }
    if (!card.local && pinned(card)) {
        spoken.append(appInlineText(list, "置顶", "置頂", "Pinned"));
    }
    return spoken.join(QStringLiteral(", "));
}

// Returns the card's laid-out text, remade when its stamp differs. The reference points into the
// store and holds only until a later call replaces or clears the entry, so use it at once.
const QTextDocument& InspirationCardPainter::excerpt(const QString& key, const InspirationCard& card, int width,
                                                     const QWidget* list) {
    const QString source = excerptSource(card);
    const QFont font = appTextFont(list, AppTextStyle::bodyLarge);
    const QString stamp = source + QChar(0) + QString::number(width) + QChar(0) + font.key() + QChar(0) +
                          appThemeAccentColor(list).name(QColor::HexArgb) +
                          appThemeSecondaryTextColor(list).name(QColor::HexArgb);
    // This lookup inserts an empty entry for a new key, hence the test for a document before the
    // stamps are compared.
    Excerpt& kept = excerpts_[key];
    if (kept.document && kept.stamp == stamp) {
        return *kept.document;
    }
    // The 97th key empties the whole store, its own new entry included, which leaves the reference
    // above invalid; the method therefore starts over and returns. The second pass finds a single
    // entry and can't get here again.
    if (excerpts_.size() > maxKeptExcerpts) {
        excerpts_.clear();  // the cards scrolled away are made again if they come back
        return excerpt(key, card, width, list);
    }
    const InspirationExcerpt made = inspirationMarkdownExcerpt(source);
    auto document = std::make_shared<QTextDocument>();
    // A text document has a margin by default, which would indent the excerpt against the title
    // and narrow its lines.
    document->setDocumentMargin(0);
    document->setDefaultFont(font);
    if (made.plainText().trimmed().isEmpty()) {
        document->setPlainText(inspirationText(list, QStringLiteral("untitled")));
    } else {
        document->setHtml(inspirationExcerptHtml(list, made));
    }
    // The width fixes where lines wrap, while the height stays open: a long excerpt is laid out in
    // full and paintCard cuts it to two or three lines.
    document->setTextWidth(width);
    kept = {stamp, std::move(document)};
    return *kept.document;
}

// The accent is part of the key because the glyph is coloured when it is made, so a changed accent
// leads to a new icon. Use the returned reference before asking for another icon, as an insertion
// can move the entries.
const QIcon& InspirationCardPainter::icon(const QWidget* list, const char* name, int size) {
    const QString key = QLatin1String(name) + QChar(0) + QString::number(size) + QChar(0) +
                        appThemeAccentColor(list).name(QColor::HexArgb);
    auto known = icons_.constFind(key);
    if (known == icons_.constEnd()) {
        known = icons_.insert(key, inspirationIcon(list, name, size));
    }
    return *known;
}

// This goes through the same store as painting: asking with another width replaces the card's kept
// document, and the next drawing has to lay it out again.
QString InspirationCardPainter::excerptText(const QString& key, const InspirationCard& card, int width,
                                            const QWidget* list) {
    return excerpt(key, card, width, list).toPlainText();
}

void InspirationCardPainter::paint(QPainter& p, const QString& key, const InspirationCard& card,
                                   const QRect& cardRect, const QWidget* list, bool pinHovered) {
    // An empty rectangle would lead to an image without pixels, which can't be painted on.
    if (cardRect.isEmpty()) {
        return;
    }
    const qreal scale = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The kept picture shares ownership of its theme. A replaced theme therefore stays alive as
    // long as the picture, and a new one can't turn up at the same address and pass for it.
    const std::shared_ptr<const AppTheme> theme = AppTheme::of(list);
    QString stamp = cardPictureStamp(card, cardRect.size(), scale, list, pinHovered);
    const Picture* kept = pictures_.object(key);
    if (!kept || kept->theme != theme || kept->stamp != stamp) {
        // Rounding up keeps the last partial pixel: at a scale of 1.25, a width of 300 gives 375
        // and 301 gives 377. The ratio must be set before the painter opens, so that paintCard can
        // work in logical pixels.
        QImage image(QSize(int(std::ceil(cardRect.width() * scale)), int(std::ceil(cardRect.height() * scale))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter drawing(&image);
        // The card is drawn at the origin, so its picture doesn't depend on the scroll position
        // and can be copied to wherever the row moves.
        paintCard(drawing, key, card, QRect(QPoint(), cardRect.size()), list, pinHovered);
        drawing.end();
        // The image is shown before it is moved into the cache. The cache owns the new picture and
        // deletes the one it replaces or pushes out beyond 24, so the pointer looked up above must
        // not be used after the insertion.
        p.drawImage(cardRect.topLeft(), image);
        pictures_.insert(key, new Picture{std::move(stamp), theme, std::move(image)});
        return;
    }
    p.drawImage(cardRect.topLeft(), kept->image);
}

// Draws from top to bottom, each band placed from the bottom of the one before. Settings that must
// not leak into the next step, such as clips and the excerpt's translation, sit between save and
// restore.
void InspirationCardPainter::paintCard(QPainter& p, const QString& key, const InspirationCard& card,
                                       const QRect& cardRect, const QWidget* list, bool pinHovered) {
    const AppColorScheme& scheme = AppTheme::of(list)->scheme;
    const InspirationCardBands bands = inspirationCardBands(list, card.pinnable);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(appThemeNeutralBorderColor(list), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(cardRect).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QRect content = contentRect(cardRect);

    // The header: the state icon, the date or draft state, and the pin button or a chevron.
    const QRect header(content.left(), content.top(), content.width(), bands.header);
    icon(list, headerIcon(card), 18)
        .paint(&p, QRect(header.left(), header.top() + (header.height() - 18) / 2, 18, 18));
    // This is the outer right edge left for the header text, moved in by whichever control stands
    // at the end of the header.
    int headerRight = header.right() + 1;
    if (card.pinnable) {
        const QRect pin = pinRect(list, card, cardRect);
        // A busy pin doesn't light up under the pointer, in line with its disabled icon.
        if (pinHovered && !card.pinBusy) {
            const QPainterPath round = appCornerShape(QRectF(pin), AppCornerRadii::all(AppTheme::of(list)->radii.iconButton),
                                                      AppThemeVisuals::of(list).family == AppThemeFamily::liquidGlass);
            p.fillPath(round, withAlpha(scheme.primary, 0.06));
        }
        // QRect::center() rounds down, which the minus 1 below makes up for: in a height of 48 the
        // centre is pixel 23, so a 20 pixel icon starts at 14 and leaves 14 on both sides.
        const int iconSize = list->style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, list);
        // As a tool button shows its icon: at the style's button icon size, in the middle.
        icon(list, pinned(card) ? "bookmark" : "pin_drop", 20)
            .paint(&p, QRect(pin.center() - QPoint(iconSize / 2 - 1, iconSize / 2 - 1), QSize(iconSize, iconSize)),
                   Qt::AlignCenter, card.pinBusy ? QIcon::Disabled : QIcon::Normal,
                   pinned(card) ? QIcon::On : QIcon::Off);
        headerRight = pin.left() - bandGap;
    } else {
        const QFontMetrics metrics(list->font());
        const QString chevron = QStringLiteral("›");
        const int width = metrics.horizontalAdvance(chevron);
        p.setFont(list->font());
        p.setPen(scheme.onSurface);
        p.drawText(QRect(header.right() + 1 - width, header.top(), width, header.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, chevron);
        headerRight = header.right() + 1 - width - bandGap;
    }
    // In a pinnable card 400 wide the pin starts at 332 and the gap brings the right limit to 322;
    // the text begins at 44 after the icon and is 278 wide. Longer text is clipped there, not
    // elided.
    const QRect headerTextRect(header.left() + 18 + bandGap, header.top(), headerRight - header.left() - 18 - bandGap,
                               header.height());
    p.save();
    p.setClipRect(headerTextRect);
    p.setFont(appTextFont(list, AppTextStyle::labelLarge));
    p.setPen(scheme.onSurface);
    p.drawText(headerTextRect, Qt::AlignLeft | Qt::AlignVCenter, headerText(list, card));
    p.restore();

    // The text: a one-line title over a two-line excerpt, or a three-line excerpt alone.
    const QRect text(content.left(), header.bottom() + 1 + bandGap, content.width(), bands.text);
    const QString title = card.data->title().trimmed();
    // With preview lines of 22 and a text band of 74, a titled card gives its excerpt 44 and an
    // untitled one 66, the latter starting 4 pixels down.
    const int excerptHeight = std::min(bands.previewLine * (title.isEmpty() ? 3 : 2), text.height());
    // An excerpt alone stands in the middle of the text block, as a box layout places a capped item.
    QRect excerptRect(text.left(), text.top() + (text.height() - excerptHeight) / 2, text.width(), excerptHeight);
    if (!title.isEmpty()) {
        // The title gets what the excerpt and the 4 pixel gap leave: 74 - 4 - 44 = 26. The excerpt
        // then moves to 30 and ends exactly at the band's bottom, 74.
        const QRect titleRect(text.left(), text.top(), text.width(), text.height() - 4 - excerptHeight);
        p.save();
        p.setClipRect(titleRect);
        p.setFont(appTextFont(list, AppTextStyle::titleMedium, {.weight = 600}));
        p.setPen(scheme.onSurface);
        p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
        p.restore();
        excerptRect.moveTop(titleRect.bottom() + 1 + 4);
    }
    const QTextDocument& document = excerpt(key, card, excerptRect.width(), list);
    p.save();
    p.translate(excerptRect.topLeft());
    // Text without a colour of its own takes the palette's colour at drawing time, so that colour
    // needn't be in the excerpt's stamp. The context's clip tells the layout which part is wanted;
    // the painter's clip does the exact cut.
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, scheme.onSurface);
    context.clip = QRectF(0, 0, excerptRect.width(), excerptRect.height());
    p.setClipRect(context.clip);
    document.documentLayout()->draw(&p, context);
    p.restore();

    // The tags, left to right in their band.
    QPoint at(content.left(), text.bottom() + 1 + bandGap);
    p.save();
    p.setClipRect(QRect(at, QSize(content.width(), bands.tags)));
    for (const InspirationTag& tag : card.data->tags()) {
        int width = 0;
        paintChip(p, list, tag, at, bands.tags, width);
        // paintChip has filled in the width by now: a 57 pixel chip puts the next one 63 pixels
        // further on.
        at.rx() += width + chipGap;
    }
    p.restore();
}

}  // namespace verdane
