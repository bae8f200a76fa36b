#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_localizations.h"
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
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace verdane {
namespace {

int lineHeight(const QWidget* context, AppTextStyle style, double factor, AppTextStyleChange change = {}) {
    const QFont font = appTextFont(context, style, change);
    // Measuring the sample lays it out with fallback fonts; every card asks for the same few fonts.
    static QHash<QString, double> measured;
    const QString key = font.key();
    auto known = measured.constFind(key);
    if (known == measured.constEnd()) {
        const QFontMetricsF metrics(font);
        known = measured.insert(key, std::max(metrics.height(), metrics.tightBoundingRect(QStringLiteral("Ag国🙂")).height()));
    }
    return int(std::ceil(*known * factor / 1.2));
}

std::vector<InspirationTag> tagsOfItem(const Json& data) {
    std::vector<InspirationTag> tags;
    const auto found = data.find("tags");
    if (found == data.end() || !found->is_array()) {
        return tags;
    }
    for (const Json& tag : *found) {
        try {
            tags.push_back(InspirationTag::fromJson(tag));
        } catch (...) {
            // A tag the card cannot read is left out; the detail page reports it.
        }
    }
    return tags;
}

// The card's rich-text excerpt. A word-wrapped label lays its whole document out again for every
// height-for-width question, and the list's layouts ask many times for the same widths; the answers
// are kept until the font or style changes (the text is set once).
class InspirationPreviewLabel : public QLabel {
public:
    int heightForWidth(int width) const override {
        const auto known = heights_.constFind(width);
        if (known != heights_.constEnd()) {
            return *known;
        }
        return *heights_.insert(width, QLabel::heightForWidth(width));
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
            event->type() == QEvent::LayoutDirectionChange) {
            heights_.clear();
        }
        QLabel::changeEvent(event);
    }

private:
    mutable QHash<int, int> heights_;
};

QString itemText(const Json& data, const char* key) {
    const auto found = data.find(key);
    return found != data.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

}  // namespace

QString inspirationText(const QWidget* context, const QString& key, const QStringList& arguments) {
    return v149Text(AppLocalizations::of(context), key, arguments);
}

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
    const QLocale locale = context ? context->locale() : QLocale();
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::LocalTime);
    return locale.toString(time.date(), QLocale::ShortFormat) + QStringLiteral(" · ") +
           locale.toString(time.time(), QLocale::ShortFormat);
}

QIcon inspirationIcon(const QWidget* context, const char* name, int size) {
    return verdaneGlyphIcon(resolveVerdaneIcon(QStringLiteral("material-symbols:") + QLatin1String(name)).codePoint,
                            appThemeAccentColor(context), size);
}

QString inspirationExcerptHtml(const QWidget* context, const QString& markdown) {
    return inspirationExcerptHtml(context, inspirationMarkdownExcerpt(markdown));
}

QString inspirationExcerptHtml(const QWidget* context, const InspirationExcerpt& excerpt) {
    return excerpt.html(
        {appThemeSubtleFillColor(context), appThemeAccentColor(context), appThemeSecondaryTextColor(context)});
}

InspirationTagChips::InspirationTagChips(const std::vector<InspirationTag>& tags, bool compact, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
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

int inspirationCardContentHeight(const QWidget* context, bool withPin) {
    const int header = std::max(withPin ? 48 : 20, lineHeight(context, AppTextStyle::labelLarge, 1.3));
    const int title = lineHeight(context, AppTextStyle::titleMedium, 1.3, {.weight = 600});
    const int preview = lineHeight(context, AppTextStyle::bodyLarge, 1.4);
    const int text = std::max(title + 4 + 2 * preview + 2, 3 * preview + 2);
    const int tags = std::max(24, int(std::ceil(AppAssociationChip::labelLineHeight(context, true))) + 8);
    return header + 32 + 10 + text + 10 + tags;
}

InspirationNoteCard::InspirationNoteCard(const Json& data, Options options, QWidget* parent)
    : QFrame(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("inspiration-note-card"));
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* headerRow = new QHBoxLayout;
    auto* icon = new QLabel;
    const QString state = itemText(data, "syncState");
    const char* iconName = !options_.local                    ? "lightbulb"
                           : state == QLatin1String("draft")  ? "edit_note"
                           : state == QLatin1String("review") ? "edit_document"
                                                              : "cloud_upload";
    icon->setPixmap(inspirationIcon(this, iconName, 18).pixmap(18, 18));
    headerRow->addWidget(icon);
    QString label;
    if (options_.local) {
        label = inspirationText(this, state == QLatin1String("draft")    ? QStringLiteral("ideaDraft")
                                      : state == QLatin1String("review") ? QStringLiteral("ideaNeedsReview")
                                                                         : QStringLiteral("ideaAutoSync"));
    } else {
        const Json recorded = data.value("recordedAt", Json(0));
        label = inspirationDate(this, recorded.is_number_integer() ? recorded.get<qint64>() : 0);
    }
    header_ = new QLabel(label);
    header_->setObjectName(QStringLiteral("inspiration-card-header"));
    setAppTextStyle(header_, AppTextStyle::labelLarge);
    headerRow->addWidget(header_, 1);
    if (options_.onPin) {
        // Pinned means a pin time that is present and not null.
        const bool pinned = !data.value("pinnedAt", Json()).is_null();
        pin_ = new QToolButton;
        pin_->setObjectName(QStringLiteral("inspiration-card-pin"));
        pin_->setIcon(inspirationIcon(this, pinned ? "bookmark" : "pin_drop", 20));
        pin_->setCheckable(true);
        pin_->setChecked(pinned);
        pin_->setToolTip(inspirationText(this, pinned ? QStringLiteral("unpinIdea") : QStringLiteral("pinIdea")));
        pin_->setEnabled(!options_.pinBusy);
        connect(pin_, &QToolButton::clicked, this, [this] {
            pin_->setEnabled(false);
            options_.onPin();
        });
        headerRow->addWidget(pin_);
    } else {
        auto* chevron = new QLabel(QStringLiteral("›"));
        headerRow->addWidget(chevron);
    }
    column->addLayout(headerRow);

    auto* text = new QWidget;
    auto* textColumn = new QVBoxLayout(text);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(4);
    const QString title = itemText(data, "title").trimmed();
    if (!title.isEmpty()) {
        auto* titleLabel = new QLabel(title);
        titleLabel->setObjectName(QStringLiteral("inspiration-card-title"));
        setAppTextStyle(titleLabel, AppTextStyle::titleMedium, {.weight = 600});
        textColumn->addWidget(titleLabel);
    }
    const QString source = data.contains("preview") ? itemText(data, "preview") : itemText(data, "content");
    const InspirationExcerpt excerpt = inspirationMarkdownExcerpt(source);
    preview_ = new InspirationPreviewLabel;
    preview_->setObjectName(QStringLiteral("inspiration-card-preview"));
    preview_->setWordWrap(true);
    preview_->setTextFormat(Qt::RichText);
    preview_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    preview_->setText(excerpt.plainText().trimmed().isEmpty() ? inspirationText(this, QStringLiteral("untitled"))
                                                              : inspirationExcerptHtml(this, excerpt));
    setAppTextStyle(preview_, AppTextStyle::bodyLarge);
    const int previewLine = lineHeight(this, AppTextStyle::bodyLarge, 1.4);
    preview_->setMaximumHeight(previewLine * (title.isEmpty() ? 3 : 2));
    textColumn->addWidget(preview_, 1);
    const int textHeight = inspirationCardContentHeight(this, bool(options_.onPin)) -
                           std::max(options_.onPin ? 48 : 20, lineHeight(this, AppTextStyle::labelLarge, 1.3)) - 52 -
                           std::max(24, int(std::ceil(AppAssociationChip::labelLineHeight(this, true))) + 8);
    text->setFixedHeight(textHeight);
    column->addWidget(text);

    auto* tags = new InspirationTagChips(tagsOfItem(data), true);
    tags->setFixedHeight(std::max(24, int(std::ceil(AppAssociationChip::labelLineHeight(this, true))) + 8));
    column->addWidget(tags);
    setFixedHeight(inspirationCardContentHeight(this, bool(options_.onPin)));
    // The whole card is one tap target: only the pin button takes presses of its own.
    for (QWidget* part : {static_cast<QWidget*>(icon), static_cast<QWidget*>(header_), text,
                          static_cast<QWidget*>(tags)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QString InspirationNoteCard::headerText() const { return header_->text(); }
QString InspirationNoteCard::previewText() const { return preview_->text(); }
bool InspirationNoteCard::pinShown() const { return pin_ != nullptr; }

void InspirationNoteCard::paintEvent(QPaintEvent*) {
    // The border is painted here rather than by a style sheet: a sheet per card costs more than the card.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(appThemeNeutralBorderColor(this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void InspirationNoteCard::mousePressEvent(QMouseEvent* event) { event->accept(); }

void InspirationNoteCard::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && options_.onTap) {
        options_.onTap();
    }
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
    searchRow_ = new QWidgetAction(this);
    searchRow_->setDefaultWidget(search_);
    connect(search_, &QLineEdit::textChanged, this, &InspirationTagPicker::filterRows);
    connect(menu(), &QMenu::aboutToShow, this, [this] {
        // As wide as the box, at most 520 pixels.
        menu()->setFixedWidth(std::min(width(), 520));
        search_->clear();
        search_->setFocus();
    });
    rebuildMenu();
}

void InspirationTagPicker::setSelection(std::vector<InspirationTag> available, QStringList selected) {
    available_ = std::move(available);
    selected_ = std::move(selected);
    rebuildMenu();
}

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
    tagRows_.clear();
    list->addAction(searchRow_);
    const bool full = limit_ && selected_.size() >= *limit_;
    auto addRow = [&](const QString& id, const QString& name) {
        QAction* row = list->addAction(name);
        row->setProperty("tagId", id);
        row->setObjectName(QStringLiteral("inspiration-tag-option:") + id);
        row->setCheckable(true);
        const bool ticked = selected_.contains(id);
        row->setChecked(ticked);
        // A ticked row can always be unticked.
        row->setEnabled(isEnabled() && (ticked || !full));
        connect(row, &QAction::toggled, this, [this, id](bool on) {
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
    filterRows();
}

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
