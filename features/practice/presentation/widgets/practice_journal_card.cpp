/*
 * Shows one practice entry as a card and can also report that card as plain geometry, text and
 * pixmaps. The constructor builds the views once; sync() then pours the current entry, theme and
 * language into them, and runs again for a new entry or a change of scope or locale. parts() reads
 * back what the views show and where they stand, so its result is meaningful once the layouts have
 * run. layOut() forces those layouts at a given width, which lets a list reuse one hidden card for
 * many entries by calling setEntry() and then layOut().
 */
#include "features/practice/presentation/widgets/practice_journal_card.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "features/goals/presentation/widgets/goal_elided_label.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/widgets/practice_learning_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace verdane {

namespace {

constexpr char32_t journalPendingGlyph = 0xE2C3;  // cloud_upload
constexpr char32_t journalDoneGlyph = 0xE86C;     // check_circle
constexpr char32_t journalVoidGlyph = 0xF08F;     // do_not_disturb_on (remove_circle)
// Both counts are used twice, to build the labels and to elide their text again in parts(); the
// two uses must agree or a painted row would break its lines differently from the card.
constexpr int titleLines = 2;
constexpr int previewLines = 1;

// Draws at 40 by 40 raw pixels and then declares a ratio of 2, so the pixmap measures 20 by 20 in
// layout units, the fixed size of the icon label.
QPixmap journalIconPixmap(char32_t glyph, const QColor& color) {
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the ratio changes, so the drawing coordinates
        // stay raw pixels and the pixmap is no longer being painted on when it is returned.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paintVerdaneIcon(painter, QRectF(0, 0, 40, 40), VerdaneIcon{glyph}, 40, color);
    }
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

// An elided label of the card that measures its text once per width and font:
// laying the card out asks each label for its height at one width several times.
class JournalElidedLabel : public GoalElidedLabel {
public:
    using GoalElidedLabel::GoalElidedLabel;

    // The cached height holds for one combination of width, full text and font; a change in one of
    // them measures again. The width starts at -1, so the first real width is measured.
    int heightForWidth(int width) const override {
        if (width != measuredWidth_ || fullText() != measuredText_ || font() != measuredFont_) {
            measuredHeight_ = GoalElidedLabel::heightForWidth(width);
            measuredWidth_ = width;
            measuredText_ = fullText();
            measuredFont_ = font();
        }
        return measuredHeight_;
    }

private:
    // Mutable because heightForWidth() is const in Qt and still has to store its result.
    mutable int measuredWidth_ = -1;
    mutable int measuredHeight_ = 0;
    mutable QString measuredText_;
    mutable QFont measuredFont_;
};

// Sets a label's own colour rule only when it changes: each new rule polishes the label again.
void setJournalLabelSheet(QLabel* label, const QString& sheet) {
    if (label->styleSheet() != sheet) {
        label->setStyleSheet(sheet);
    }
}

// `shown` is the text the label draws at its present width.
PracticeJournalCardText journalText(const QWidget* card, const QLabel* label, const QString& shown) {
    // The direction comes from the text, not from the widget: a left-aligned label holding
    // right-to-left text yields right alignment here, and the matching force flag keeps the
    // painter from deciding otherwise.
    const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    int flags = int(QStyle::visualAlignment(direction, label->alignment())) | Qt::TextExpandTabs |
                (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    if (label->wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    return {.rect = QRect(label->mapTo(card, QPoint(0, 0)), label->size()),
            .text = shown,
            .font = label->font(),
            .color = label->palette().color(QPalette::WindowText),
            .flags = flags};
}

PracticeJournalCardText journalText(const QWidget* card, const QLabel* label) {
    return journalText(card, label, label->text());
}

// An elided label draws its whole text within its lines at its width (as it fits itself on a resize).
PracticeJournalCardText journalText(const QWidget* card, const GoalElidedLabel* label, int maxLines) {
    // A label that has not been laid out can have width 0; fitting uses at least 1.
    return journalText(card, label,
                       appTextWithinLines(label->fullText(), label->font(), std::max(1, label->width()), maxLines));
}

}  // namespace

PracticeJournalCard::PracticeJournalCard(PracticeEntry entry, QColor accent, std::function<void()> onTap,
                                         PracticePageOpeners::OpenLearning openLearning, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), accent_(accent) {
    setObjectName(QStringLiteral("practice-journal-card"));
    // The row has no parent yet; it is handed to the card surface below, which makes the nesting
    // card, surface, row, texts that layOut() walks.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    icon_ = new QLabel;
    icon_->setObjectName(QStringLiteral("practice-journal-status-icon"));
    icon_->setFixedSize(20, 20);
    line->addWidget(icon_, 0, Qt::AlignTop);

    texts_ = new QWidget;
    auto* column = new QVBoxLayout(texts_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    title_ = new JournalElidedLabel(QString(), titleLines);
    title_->setObjectName(QStringLiteral("practice-journal-title"));
    setAppTextStyle(title_, AppTextStyle::titleSmall);
    column->addWidget(title_);
    time_ = new QLabel;
    time_->setObjectName(QStringLiteral("practice-journal-time"));
    setAppTextStyle(time_, AppTextStyle::bodySmall);
    column->addWidget(time_);
    preview_ = new JournalElidedLabel(QString(), previewLines);
    preview_->setObjectName(QStringLiteral("practice-journal-preview"));
    setAppTextStyle(preview_, AppTextStyle::bodyMedium);
    column->addWidget(preview_);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("practice-journal-status"));
    setAppTextStyle(status_, AppTextStyle::labelMedium);
    column->addWidget(status_);
    line->addWidget(texts_, 1);

    // Starts without a target; sync() supplies the entry's seed and item version.
    learning_ = new PracticeLearningButton(std::nullopt, std::nullopt, std::move(openLearning));
    line->addWidget(learning_, 0, Qt::AlignVCenter);

    surface_ = new PracticeCardSurface(row, {.tint = std::nullopt, .emphasis = false, .onTap = std::move(onTap)});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface_);
    // Has to come last, since it touches each of the views made above.
    sync();
}

// Changes the contents but not the size; a caller that needs new geometry follows with layOut().
void PracticeJournalCard::setEntry(PracticeEntry entry) {
    entry_ = std::move(entry);
    sync();
}

bool PracticeJournalCard::pending() const {
    return entry_.localPending();
}

bool PracticeJournalCard::voided() const {
    return entry_.voided();
}

// A predefined seed wins over the stored item name, so its title follows the view's language; an
// entry with neither gets the general title.
QString PracticeJournalCard::titleText() const {
    if (const std::optional<qint64> seed = entry_.seedId()) {
        return PredefinedSeedL10n::getSeedName(AppLocalizations::of(this), int(*seed));
    }
    if (const std::optional<QString> name = entry_.itemName()) {
        return *name;
    }
    return appFeatureText(this, QStringLiteral("练习记录"));
}

// Pending is tested before voided, so a voided entry that still waits to be synced reads as
// waiting. Otherwise a valid, synced entry has no status line.
std::optional<QString> PracticeJournalCard::statusText() const {
    if (pending()) {
        return appFeatureText(this, QStringLiteral("已记录 · 待同步"));
    }
    if (voided()) {
        return appInlineText(this, "已作废", "已作廢", "Voided");
    }
    return std::nullopt;
}

// Puts the entry's texts, glyph and tint into the views, which stay.
void PracticeJournalCard::sync() {
    const auto theme = AppTheme::of(this);
    const QColor muted = theme->scheme.onSurfaceVariant;
    const bool isVoid = voided();
    // Glyph and colour are chosen separately: an entry both pending and voided gets the upload
    // glyph in the muted colour, while its status text below takes the accent.
    const char32_t glyph = pending() ? journalPendingGlyph : (isVoid ? journalVoidGlyph : journalDoneGlyph);
    const QColor iconColor = isVoid ? muted : accent_;
    // For example, the done glyph in the default accent gives "e86c:#ff527aa5". Equal keys mean
    // equal pixmaps, so the icon is not drawn again here, and the list delegate shares its scaled
    // icons by the same key.
    const QString iconKey = QString::number(uint(glyph), 16) + u':' + iconColor.name(QColor::HexArgb);
    if (iconKey_ != iconKey) {
        iconKey_ = iconKey;
        icon_->setProperty("glyph", int(glyph));
        icon_->setPixmap(journalIconPixmap(glyph, iconColor));
    }

    title_->setFullText(titleText());
    // An entry without a creation time is formatted as time 0.
    const qint64 createdAt = entry_.createdAt().value_or(0);
    time_->setText(practiceTime(AppLocalizations::of(this), createdAt));
    const std::optional<QString> preview = entry_.preview();
    preview_->setFullText(preview.value_or(QString()));
    setJournalLabelSheet(preview_, QStringLiteral("color: %1;").arg(muted.name(QColor::HexArgb)));
    // The hidden flag is also the record of absence: parts() leaves out the preview and status
    // when their labels are hidden.
    preview_->setVisible(preview.has_value());
    const std::optional<QString> status = statusText();
    status_->setText(status.value_or(QString()));
    setJournalLabelSheet(status_, QStringLiteral("color: %1;").arg((isVoid && !pending() ? muted : accent_).name()));
    status_->setVisible(status.has_value());

    learning_->setTarget(entry_.seedId(), entry_.itemVersionId());
    learning_->setObjectName(QStringLiteral("practice-learning-entry-") +
                             entry_.id());
    // A voided entry loses the tint even while it is pending.
    surface_->setTint(isVoid ? std::nullopt : std::optional<QColor>(accent_));
}

PracticeJournalCardParts PracticeJournalCard::parts() const {
    PracticeJournalCardParts parts;
    parts.size = size();
    parts.surface = surface_->params();
    parts.icon = QRect(icon_->mapTo(this, QPoint(0, 0)), icon_->size());
    parts.iconPixmap = icon_->pixmap();
    parts.iconKey = iconKey_;
    parts.title = journalText(this, title_, titleLines);
    parts.time = journalText(this, time_);
    // isHidden() asks whether this label itself was hidden. isVisible() would be false for all
    // children of a card kept hidden for measuring, and the optional parts would vanish.
    if (!preview_->isHidden()) {
        parts.preview = journalText(this, preview_, previewLines);
    }
    if (!status_->isHidden()) {
        parts.status = journalText(this, status_);
    }
    if (!learning_->isHidden()) {
        parts.learning = QRect(learning_->mapTo(this, QPoint(0, 0)), learning_->size());
        parts.learningSeed = learning_->seedId();
        parts.learningItemVersionId = learning_->itemVersionId();
    }
    return parts;
}

PracticeJournalCardParts PracticeJournalCard::layOut(int width) {
    // Fonts and style rules have to be applied before the heights are asked for.
    ensurePolished();
    // Ordered from the outside in. Invalidation runs backwards, from the texts out to the card, so
    // no outer layout answers from a size cached before its contents changed.
    QWidget* const nested[] = {this, surface_, surface_->child(), texts_};
    for (auto it = std::rbegin(nested); it != std::rend(nested); ++it) {
        (*it)->layout()->invalidate();
    }
    // A hidden widget gets its resize event only when it is shown, so this alone would not move
    // the children; activating the layouts from the outside in does, each one giving the next its
    // size.
    resize(width, heightForWidth(width));
    for (QWidget* widget : nested) {
        widget->layout()->activate();
    }
    return parts();
}

bool PracticeJournalCard::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The surface is still null while the constructor builds the views, and an event arriving then
    // must not reach sync(). Texts depend on the language and colours on the theme, hence both
    // events.
    if (surface_ && (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange)) {
        sync();
    }
    return handled;
}

}  // namespace verdane
