/*
 * Holds what the inspiration widgets share: localized texts and dates, accent-coloured icons,
 * excerpt HTML, the card's band heights, a row of tag chips and the tag picker. The band heights
 * are computed here once for both measuring and painting a card, so the two can't drift apart. The
 * picker keeps no edits of its own: a tick or a clear is reported through its callback as a
 * complete new list, and the shown selection changes when setSelection hands one back and the menu
 * is rebuilt.
 */
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_localizations.h"
#include "core/localization/date_formatting.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/inspirations/domain/inspiration_markdown_excerpt.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QHash>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace verdane {
namespace {

// A factor of 1.2 gives the measured height itself; 1.4 on a measured 24 gives 28. The factor is
// applied after the lookup, so styles that share a font can share one measurement.
int lineHeight(const QWidget* context, AppTextStyle style, double factor, AppTextStyleChange change = {}) {
    const QFont font = appTextFont(context, style, change);
    // Measuring the sample lays it out with fallback fonts; every card asks for the same few fonts.
    static QHash<QString, double> measured;
    const QString key = font.key();
    auto known = measured.constFind(key);
    if (known == measured.constEnd()) {
        const QFontMetricsF metrics(font);
        // The sample mixes Latin, Chinese and an emoji because glyphs from fallback fonts can
        // stand taller than the main font's own height, and the larger of the two keeps them from
        // being cut.
        known = measured.insert(key, std::max(metrics.height(), metrics.tightBoundingRect(QStringLiteral("Ag国🙂")).height()));
    }
    return int(std::ceil(*known * factor / 1.2));
}


}  // namespace

QString inspirationText(const QWidget* context, const QString& key, const QStringList& arguments) {
    return v149Text(AppLocalizations::of(context), key, arguments);
}

// The two known built-in codes are translated. Any other tag, including a built-in one with a
// different code, shows the name it carries.
QString inspirationTagName(const QWidget* context, const InspirationTag& tag) {
    const std::optional<QString> code = tag.builtinCode();
    if (code == QLatin1String("IMPORTANT")) {
        return inspirationText(context, QStringLiteral("important"));
    }
    if (code == QLatin1String("CASUAL")) {
        return inspirationText(context, QStringLiteral("casual"));
    }
    return tag.name();
}

QString inspirationDate(const QWidget* context, qint64 epochMs) {
    const AppLocalizations texts = AppLocalizations::of(context);
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::LocalTime);
    // The date and time text is the date, a space and the time: the time is what follows the date.
    const QString date = formatLocalizedDate(texts, time);
    // The cut must use the length of the full date, not of the abbreviated one shown below: with a
    // date of 10 characters, everything from the 11th on is the time, trimmed of its space.
    const QString hour = formatLocalizedDateTime(texts, time).mid(date.size()).trimmed();
    return formatLocalizedAbbreviatedDate(texts, time, QTimeZone::systemTimeZone()) + QStringLiteral(" · ") + hour;
}

QIcon inspirationIcon(const QWidget* context, const char* name, int size) {
    return verdaneGlyphIcon(resolveVerdaneIcon(QStringLiteral("material-symbols:") + QLatin1String(name)).codePoint,
                            appThemeAccentColor(context), size);
}

QIcon inspirationGlyph(const QWidget* context, char32_t codePoint, int size) {
    return verdaneGlyphIcon(codePoint, appThemeAccentColor(context), size);
}

QString inspirationExcerptHtml(const QWidget* context, const QString& markdown) {
    return inspirationExcerptHtml(context, inspirationMarkdownExcerpt(markdown));
}

// The theme's colours are written into the HTML, so text made before a theme change has to be made
// again to follow it. Callers that have already parsed the markdown use this overload to avoid a
// second parse.
QString inspirationExcerptHtml(const QWidget* context, const InspirationExcerpt& excerpt) {
    return excerpt.html(
        {appThemeSubtleFillColor(context), appThemeAccentColor(context), appThemeSecondaryTextColor(context)});
}

InspirationTagChips::InspirationTagChips(const std::vector<InspirationTag>& tags, bool compact, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // This gap and the 180 pixel limit below equal chipGap and chipMaxWidth in the card painter;
    // change them together to keep painted and widget chips alike.
    row->setSpacing(6);
    for (const InspirationTag& tag : tags) {
        auto* chip =
            new AppAssociationChip(inspirationTagName(this, tag),
                                   tag.builtin() ? AppColorSwatch::green() : AppColorSwatch::blue(), compact, 180);
        chip->setObjectName(QStringLiteral("inspiration-tag-chip:") + tag.id());
        row->addWidget(chip);
    }
    row->addStretch();
}

InspirationCardBands inspirationCardBands(const QWidget* context, bool withPin) {
    InspirationCardBands bands;
    bands.header = std::max(withPin ? 48 : 20, lineHeight(context, AppTextStyle::labelLarge, 1.3));
    bands.titleLine = lineHeight(context, AppTextStyle::titleMedium, 1.3, {.weight = 600});
    bands.previewLine = lineHeight(context, AppTextStyle::bodyLarge, 1.4);
    // Takes the larger of the two layouts, title over two lines or three lines alone, so a title
    // never changes the card's height. With a title line of 24 and preview lines of 22 that is 74
    // against 68.
    bands.text = std::max(bands.titleLine + 4 + 2 * bands.previewLine + 2, 3 * bands.previewLine + 2);
    bands.tags = std::max(24, int(std::ceil(AppAssociationChip::labelLineHeight(context, true))) + 8);
    return bands;
}

int inspirationCardContentHeight(const QWidget* context, bool withPin) {
    return inspirationCardBands(context, withPin).total();
}

InspirationTagPicker::InspirationTagPicker(std::vector<InspirationTag> available, QStringList selected, bool filterMode,
                                           std::optional<qint64> limit, std::function<void(QStringList)> onChange,
                                           QWidget* parent)
    : QToolButton(parent),
      available_(std::move(available)),
      selected_(std::move(selected)),
      filterMode_(filterMode),
      limit_(limit),
      onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("inspiration-tag-dropdown"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(inspirationIcon(this, "bookmark", 18));
    setAccessibleName(inspirationText(this, QStringLiteral("tags")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMenu(new QMenu(this));
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("inspiration-tag-search"));
    search_->setPlaceholderText(inspirationText(this, QStringLiteral("searchTags")));
    search_->addAction(inspirationIcon(this, "search", 16), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    // The action takes ownership of the search field, which therefore lives through every rebuild
    // of the menu along with its typed text.
    searchRow_ = new QWidgetAction(this);
    searchRow_->setDefaultWidget(search_);
    connect(search_, &QLineEdit::textChanged, this, &InspirationTagPicker::filterRows);
    connect(menu(), &QMenu::aboutToShow, this, [this] {
        // As wide as the box, at most 520 pixels.
        menu()->setFixedWidth(std::min(width(), 520));
        // Clearing leftover text emits textChanged, which runs filterRows and brings all the tag
        // rows back before the menu opens.
        search_->clear();
        search_->setFocus();
    });
    // Has to come last, since it uses the menu, the search field and its row.
    rebuildMenu();
}

// Doesn't report back through the callback, so the owner can call it in answer to a change without
// starting a loop.
void InspirationTagPicker::setSelection(std::vector<InspirationTag> available, QStringList selected) {
    available_ = std::move(available);
    selected_ = std::move(selected);
    rebuildMenu();
}

// Names follow the order of selection. An id that is no longer among the available tags is still
// listed, as a removed tag.
void InspirationTagPicker::refreshText() {
    if (selected_.isEmpty()) {
        setText(inspirationText(this, filterMode_ ? QStringLiteral("allTagFilter") : QStringLiteral("chooseTags")));
        return;
    }
    QStringList names;
    for (const QString& id : selected_) {
        const auto tag = std::find_if(available_.begin(), available_.end(),
                                      [&](const InspirationTag& each) { return each.id() == id; });
        names << (tag == available_.end() ? inspirationText(this, QStringLiteral("removedTag"))
                                          : inspirationTagName(this, *tag));
    }
    setText(names.join(QStringLiteral(" · ")));
}

void InspirationTagPicker::rebuildMenu() {
    refreshText();
    QMenu* list = menu();
    // The old rows go later: the one that was just ticked is still reporting
    // its change. The search row belongs to the picker and stays.
    for (QAction* row : list->actions()) {
        list->removeAction(row);
        if (row != searchRow_) {
            row->deleteLater();
        }
    }
    // These pointers lead to rows now waiting for deletion, so they must be dropped before
    // filterRows runs again.
    tagRows_.clear();
    list->addAction(searchRow_);
    // With a limit of 3 and three tags ticked, the other rows are disabled until one is unticked.
    // No limit means never full.
    const bool full = limit_ && selected_.size() >= *limit_;
    auto addRow = [&](const QString& id, const QString& name) {
        QAction* row = list->addAction(name);
        row->setProperty("tagId", id);
        row->setObjectName(QStringLiteral("inspiration-tag-option:") + id);
        row->setCheckable(true);
        const bool ticked = selected_.contains(id);
        // Set before the signal is connected; the other way round, each rebuild would report the
        // ticks as changes by the user.
        row->setChecked(ticked);
        // A ticked row can always be unticked.
        row->setEnabled(isEnabled() && (ticked || !full));
        connect(row, &QAction::toggled, this, [this, id](bool on) {
            // Works on a copy and leaves the picker's own selection as it was until the owner
            // sends a new one.
            QStringList next = selected_;
            if (on) {
                next.append(id);
            } else {
                next.removeAll(id);
            }
            onChange_(next);
        });
        return row;
    };
    noMatch_ = list->addAction(inspirationText(this, QStringLiteral("noMatchingTags")));
    noMatch_->setEnabled(false);
    for (const InspirationTag& tag : available_) {
        const QString name = inspirationTagName(this, tag);
        tagRows_.emplace_back(addRow(tag.id(), name), name);
    }
    // Selected tags that no longer exist get a row as well, otherwise they could only be removed
    // by clearing everything. They aren't in tagRows_, so the search doesn't hide them.
    for (const QString& id : selected_) {
        if (std::none_of(available_.begin(), available_.end(), [&](const InspirationTag& t) { return t.id() == id; })) {
            addRow(id, inspirationText(this, QStringLiteral("removedTag")));
        }
    }
    if (!selected_.isEmpty()) {
        list->addSeparator();
        if (filterMode_ && selected_.size() > 1) {
            list->addAction(inspirationText(this, QStringLiteral("allTags")))->setEnabled(false);
        }
        QAction* clear = list->addAction(
            inspirationText(this, filterMode_ ? QStringLiteral("clearFilters") : QStringLiteral("clearTags")));
        clear->setEnabled(isEnabled());
        connect(clear, &QAction::triggered, this, [this] { onChange_({}); });
    }
    // The new rows all start visible, so the text already in the search field is applied to them
    // again.
    filterRows();
}

// Compares in lower case and ignores outer spaces: " Wor " finds "Work". Empty text matches each
// name, so the "no matching tags" row then appears only if there are no tags at all.
void InspirationTagPicker::filterRows() {
    const QString wanted = search_->text().trimmed().toLower();
    bool any = false;
    for (const auto& [row, name] : tagRows_) {
        const bool matches = name.toLower().contains(wanted);
        row->setVisible(matches);
        any = any || matches;
    }
    noMatch_->setVisible(!any);
}

}  // namespace verdane
