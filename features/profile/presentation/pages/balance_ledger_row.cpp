/*
 * Turns one ledger entry into measured rectangles, painted text and a spoken line. The texts are
 * built by small shared helpers, so what is read aloud and what is laid out have the same wording.
 * The painter asks for a kept row by entry id, width and open state; on a miss or a stale hit it
 * lays the row out at the origin and shapes its texts. Sizing takes the height from that row, and
 * painting shifts its rectangles to where the list wants them, so both must use the same width to
 * share one row.
 */
#include "features/profile/presentation/pages/balance_ledger_row.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/app_localizations.h"
#include "core/localization/date_formatting.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "features/profile/presentation/pages/balance_detail_page.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStaticText>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace verdane {
namespace {

// The card's padding, the margins and spacing of the rows inside it, and the icon's size.
constexpr int kPadding = 16;
constexpr int kMargin = 9;
constexpr int kSpacing = 6;
constexpr int kIcon = 22;

// The match is exact and case-sensitive, and a type outside the four gets the last icon. The type
// picks the icon only; the colour comes from the sign of the amount.
char32_t changeTypeIcon(const QString& type) {
    if (type == u"EARN") {
        return 0xE145;
    }
    if (type == u"SPEND") {
        return 0xE15B;
    }
    if (type == u"REFUND") {
        return 0xE042;
    }
    if (type == u"EXPIRE") {
        return 0xE426;
    }
    return 0xE8D4;
}

// Used for measuring, shaping and drawing the amount alike; a different font in one of them would
// break the right alignment or force the text to be laid out again.
QFont amountFont(const QWidget* list) {
    QFont font = list->font();
    font.setWeight(QFont::Bold);
    return font;
}

// The practically unlimited height lets the text wrap to as many lines as it needs, and the width
// is kept at 1 or more for very narrow lists.
int wrappedHeight(const QFontMetrics& metrics, int width, const QString& text) {
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), INT_MAX), Qt::TextWordWrap, text).height();
}

// Only a missing description gets the fallback; one that is present but empty stays empty.
QString titleText(const QWidget* list, const BalanceLedgerEntry& entry) {
    return entry.description.value_or(appInlineText(list, "点数变动", "點數變動", "Points adjustment"));
}

QString timeText(const QWidget* list, const BalanceLedgerEntry& entry) {
    return formatLocalizedDateTime(AppLocalizations::of(list), entry.createdAt);
}

std::vector<QString> detailTexts(const QWidget* list, const BalanceLedgerEntry& entry) {
    const AppLocalizations texts = AppLocalizations::of(list);
    std::vector<QString> lines;
    // Both amounts go in through one arg() call, so neither can be taken for a placeholder. With 5
    // permanent and 0 limited points the English line reads "Permanent +5 · limited 0".
    lines.push_back(texts.pick(QStringLiteral("永久 %1 · 限时 %2"), QStringLiteral("永久 %1 · 限時 %2"),
                               QStringLiteral("Permanent %1 · limited %2"))
                        .arg(balanceAmountText(list, entry.permanentAmount, true),
                             balanceAmountText(list, entry.limitedAmount, true)));
    // A total rather than a change, so it carries no plus sign.
    lines.push_back(texts.pick(QStringLiteral("变动后总点数 "), QStringLiteral("變動後總點數 "),
                               QStringLiteral("Total after change: ")) +
                    balanceAmountText(list, entry.balanceAfter));
    for (const LimitedBalanceAllocation& allocation : entry.limitedAllocations) {
        lines.push_back(balanceAmountText(list, allocation.amount, true) +
                        texts.pick(QStringLiteral(" · 最后有效日 "), QStringLiteral(" · 最後有效日 "),
                                   QStringLiteral(" · usable through ")) +
                        allocation.expiresOn);
    }
    return lines;
}

}  // namespace

QString balanceLedgerRowSpoken(const QWidget* list, const BalanceLedgerEntry& entry, bool open) {
    QStringList spoken{titleText(list, entry), balanceAmountText(list, entry.amount, true), timeText(list, entry)};
    if (open) {
        for (QString& text : detailTexts(list, entry)) {
            spoken.append(std::move(text));
        }
    }
    return spoken.join(QStringLiteral(", "));
}

// Works downwards from the top of `rect` and ignores its height. The text measurements here must
// use the same fonts and widths as the shaping in row(), or lines would wrap differently from the
// space reserved for them.
BalanceLedgerRowLayout balanceLedgerRowLayout(const QWidget* list, const BalanceLedgerEntry& entry, bool open,
                                              const QRect& rect) {
    BalanceLedgerRowLayout layout;
    const QFontMetrics body(list->font());
    const QFontMetrics small(appTextFont(list, AppTextStyle::bodySmall));
    const QFontMetrics bold(amountFont(list));
    layout.title.text = titleText(list, entry);
    layout.time.text = timeText(list, entry);
    layout.amount.text = balanceAmountText(list, entry.amount, true);

    const int left = rect.left() + kPadding + kMargin;
    const int width = std::max(0, rect.width() - 2 * (kPadding + kMargin));
    const int amountWidth = bold.horizontalAdvance(layout.amount.text);
    const int textLeft = left + kIcon + kSpacing;
    // The title and time get what the icon, the amount and two gaps leave. In a 400 wide row at x
    // 0 with a 60 wide amount, the inner width is 350 and the text gets 350 - 22 - 60 - 12 = 256,
    // from x 53 to 309; the amount starts at 315.
    const int textWidth = std::max(1, width - kIcon - amountWidth - 2 * kSpacing);
    const int titleHeight = wrappedHeight(body, textWidth, layout.title.text);
    const int timeHeight = wrappedHeight(small, textWidth, layout.time.text);
    // The tallest of the icon, the two stacked texts and the amount sets the line, so a long
    // wrapped title pushes the details down instead of running into them.
    const int lineHeight = std::max({kIcon, titleHeight + kSpacing + timeHeight, bold.height()});
    int y = rect.top() + kPadding + kMargin;
    layout.icon = QRect(left, y + (lineHeight - kIcon) / 2, kIcon, kIcon);
    layout.title.rect = QRect(textLeft, y, textWidth, titleHeight);
    layout.time.rect = QRect(textLeft, y + titleHeight + kSpacing, textWidth, timeHeight);
    layout.amount.rect = QRect(left + width - amountWidth, y, amountWidth, lineHeight);
    y += lineHeight;
    if (open) {
        y += kSpacing + kMargin;
        const int detailWidth = std::max(1, width - 2 * kMargin);
        bool first = true;
        // The list holds at least the split and the total, so an open row is never without
        // details. Each text is measured before it is moved into the layout.
        for (QString& text : detailTexts(list, entry)) {
            if (!first) {
                y += kSpacing;
            }
            first = false;
            const int height = wrappedHeight(body, detailWidth, text);
            layout.details.push_back({QRect(left + kMargin, y, detailWidth, height), std::move(text)});
            y += height;
        }
        y += kMargin;
    }
    const int buttonTop = rect.top() + kPadding;
    // The face encloses the content plus a margin below, but is never lower than the theme's
    // minimum button. With a 20 high title and a 16 high time, a closed row at y 0 has a 42 high
    // line ending at 67, a face of 67 + 9 - 16 = 60 and a total height of 92, if the minimum is no
    // more than 60.
    const int buttonHeight = std::max(int(AppTheme::of(list)->minimumButtonSize), y + kMargin - buttonTop);
    layout.button = QRect(rect.left() + kPadding, buttonTop, std::max(0, rect.width() - 2 * kPadding), buttonHeight);
    layout.height = buttonHeight + 2 * kPadding;
    layout.card = QRect(rect.left(), rect.top(), rect.width(), layout.height);
    return layout;
}

// The reference points into the cache, so it is good only until a later insertion replaces or
// evicts that row; use it before asking for another one.
const BalanceLedgerRowPainter::Row& BalanceLedgerRowPainter::row(const QWidget* list, const BalanceLedgerEntry& entry,
                                                                  bool open, int width) {
    const QFont& font = list->font();
    const RowKey key{entry.logId, width, open};
    // The key alone can't prove a row current: a reloaded ledger may bring changed data under the
    // same id, and the font or language may have changed since. A mismatch falls through and the
    // row is rebuilt.
    if (Row* kept = rows_.object(key);
        kept && kept->entry == entry && kept->font == font && kept->locale == list->locale()) {
        return *kept;
    }
    auto* made = new Row{.entry = entry,
                         .font = font,
                         .locale = list->locale(),
                         .layout = balanceLedgerRowLayout(list, entry, open, QRect(0, 0, width, 0))};
    // Plain text keeps markup-like characters in a description literal. The width is the one the
    // layout measured with, and preparing with the drawing font does the shaping now rather than
    // at the first paint.
    const auto shaped = [](const BalanceLedgerRowLayout::Text& text, const QFont& with) {
        QStaticText staticText(text.text);
        staticText.setTextFormat(Qt::PlainText);
        staticText.setTextWidth(text.rect.width());
        staticText.prepare(QTransform(), with);
        return staticText;
    };
    made->title = shaped(made->layout.title, font);
    made->time = shaped(made->layout.time, appTextFont(list, AppTextStyle::bodySmall));
    made->amount = shaped(made->layout.amount, amountFont(list));
    for (const BalanceLedgerRowLayout::Text& detail : made->layout.details) {
        made->details.push_back(shaped(detail, font));
    }
    // The cache takes ownership and deletes the row it replaces under this key. Each row costs 1,
    // so the new one always fits and `made` stays valid for the return.
    rows_.insert(key, made);
    return *made;
}

int BalanceLedgerRowPainter::height(const QWidget* list, const BalanceLedgerEntry& entry, bool open, int width) {
    return row(list, entry, open, width).layout.height;
}

void BalanceLedgerRowPainter::paint(QPainter& painter, const BalanceLedgerEntry& entry, bool open,
                                    const PagedListRowState& state) {
    const QWidget* list = state.list;
    const auto theme = AppTheme::of(list);
    const Row& kept = row(list, entry, open, state.rect.width());
    const BalanceLedgerRowLayout& layout = kept.layout;
    const QPoint origin = state.rect.topLeft();
    paintAppContentPanel(painter, list, QRectF(layout.card.translated(origin)), {.radii = AppCornerRadii::all(16)});
    // The face's hover, press and focus tints, as the theme's flat buttons show them.
    const double tint = state.pressed ? 0.12 : (state.current ? 0.10 : (state.hovered ? 0.06 : 0.0));
    // The states don't add up: pressed wins over current, and current over hovered. Saving and
    // restoring keeps the antialiasing and the brush from leaking into the drawing that follows.
    if (tint > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = theme->radii.button;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(theme->scheme.primary, tint));
        painter.drawRoundedRect(QRectF(layout.button.translated(origin)), radius, radius);
        painter.restore();
    }
    // Zero counts as a gain here, so only negative amounts take the error colour.
    const QColor color = entry.amount >= 0 ? theme->scheme.primary : theme->scheme.error;
    paintVerdaneIcon(painter, QRectF(layout.icon.translated(origin)), VerdaneIcon{changeTypeIcon(entry.changeType)},
                     kIcon, color);
    painter.setPen(theme->scheme.onSurface);
    painter.setFont(list->font());
    painter.drawStaticText(layout.title.rect.topLeft() + origin, kept.title);
    // Details are drawn along with the title because they share its font and pen; after the switch
    // to the small font below they would be laid out anew at the wrong size.
    for (std::size_t i = 0; i < kept.details.size(); ++i) {
        painter.drawStaticText(layout.details[i].rect.topLeft() + origin, kept.details[i]);
    }
    painter.setFont(appTextFont(list, AppTextStyle::bodySmall));
    painter.drawStaticText(layout.time.rect.topLeft() + origin, kept.time);
    painter.setPen(color);
    painter.setFont(amountFont(list));
    const QRect amount = layout.amount.rect.translated(origin);
    // The amount's rectangle spans the whole line, so the text is centred in it by hand: 18 high
    // text in a 42 high line starts 12 lower.
    painter.drawStaticText(QPointF(amount.left(), amount.top() + (amount.height() - kept.amount.size().height()) / 2),
                           kept.amount);
}

}  // namespace verdane
